#pragma once

#include "XmlElement.h"

#include <memory>
#include <vector>

// The one document object through which a process reads and writes both data files. Each load
// replaces the whole content; making a new document element drops the previous tree.
// Reading works in time linear in the file and refuses files above MaxFileSize, so a hostile or
// damaged file costs bounded time and memory. Saving writes attributes in the order they were set
// and replaces the file atomically: a failed save leaves the old file whole and returns false.
class XmlDocument {
public:
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    bool Load(const QString& path);
    bool Save(const QString& path);
    // The errno of the step that failed in the last Save, 0 after a success.
    int SaveError() const { return saveError; }

    XmlElement* DocumentElement() const { return root.get(); }
    XmlElement* SetDocumentElement(std::unique_ptr<XmlElement> element);

    // Elements named `tagName` below `element`, at any depth, in document order.
    static std::vector<const XmlElement*> ElementsByTagName(const XmlElement& element,
                                                            const QString& tagName);

private:
    std::unique_ptr<XmlElement> root;
    int saveError = 0;
};
