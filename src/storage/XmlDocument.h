// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ReadProblem.h"
#include "XmlElement.h"

#include <memory>
#include <vector>

// The one document object through which a process reads and writes both data files. Each load
// replaces the whole content; making a new document element drops the previous tree.
// Only a regular file of at most MaxFileSize is read, in time linear in its size and with memory
// bounded by it, so a hostile or damaged file costs little. Any encoding the file names that the
// system can convert is read. After a failed Load, LoadProblem() tells a missing file from one
// that stands there but could not be read, and why. Saving writes attributes in the order
// they were set, with characters XML cannot carry replaced, and replaces the file atomically
// (mode 0600): a failed save leaves the old file whole and returns false, and SaveError() says
// why.
class XmlDocument {
public:
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    bool Load(const QString& path);
    // Why the last Load failed (Kind None after a success); the next Load replaces it.
    const ReadProblem& LoadProblem() const { return loadProblem; }
    [[nodiscard]] bool Save(const QString& path);
    // The errno of the step that failed in the last Save (EIO where there was none), 0 after a
    // success.
    [[nodiscard]] int SaveError() const { return saveError; }

    XmlElement* DocumentElement() const { return root.get(); }
    XmlElement* SetDocumentElement(std::unique_ptr<XmlElement> element);

    // Elements named `tagName` below `element`, at any depth, in document order.
    static std::vector<const XmlElement*> ElementsByTagName(const XmlElement& element,
                                                            const QString& tagName);

private:
    std::unique_ptr<XmlElement> root;
    int saveError = 0;
    ReadProblem loadProblem;
};
