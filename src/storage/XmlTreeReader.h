// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "XmlElement.h"

#include <QByteArray>
#include <QHash>
#include <memory>
#include <vector>

// Builds the element tree of a whole document with libexpat, which checks duplicate attributes
// through a hash (Qt's stream reader compares each with all before it, quadratic in their
// number). The text is UTF-8, whatever its declaration names (see DocumentEncoding). A document
// type declaration is read only without an internal subset: an external one is never fetched,
// so no entity of the file's own can expand. The limits keep a hostile file's cost near its size;
// no file the program writes comes near them (depth 2, 8 attributes, about 100 bytes an element).
class XmlTreeReader {
public:
    static constexpr int MaxDepth = 10000;
    static constexpr qint64 MaxElements = 500000;
    static constexpr int MaxAttributes = 10000; // of one element

    // The document element, or none when `utf8` is not a well-formed document within limits;
    // Problem() then says why, in a short Russian text.
    std::unique_ptr<XmlElement> Read(const QByteArray& utf8);
    const QString& Problem() const { return problem; }

private:
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnDoctype(void* self, const char*, const char*, const char*, int internalSubset);

    void Start(const char* name, const char** attributes);
    void Stop(QString why);
    QString ParseProblem() const;
    QString Name(const char* utf8);

    void* parser = nullptr;
    bool refused = false;
    QString problem;
    qint64 elements = 0;
    std::unique_ptr<XmlElement> root;
    std::vector<XmlElement*> open;
    // Tag and attribute names repeat on every element: one shared copy of each.
    QHash<QByteArray, QString> names;
};
