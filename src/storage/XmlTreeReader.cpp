// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlTreeReader.h"

#include "TagScan.h"

#include <expat.h>

void XmlTreeReader::OnStart(void* self, const char* name, const char** attributes) {
    static_cast<XmlTreeReader*>(self)->Start(name, attributes);
}

// Expat ends an empty element right after starting it, even when the start stopped the parser.
void XmlTreeReader::OnEnd(void* self, const char*) {
    auto* reader = static_cast<XmlTreeReader*>(self);
    if (!reader->refused)
        reader->open.pop_back();
}

void XmlTreeReader::OnDoctype(void* self, const char*, const char*, const char*, int) {
    static_cast<XmlTreeReader*>(self)->Stop();
}

void XmlTreeReader::Stop() {
    refused = true;
    XML_StopParser(static_cast<XML_Parser>(parser), XML_FALSE);
}

QString XmlTreeReader::Name(const char* utf8) {
    const qsizetype size = qsizetype(qstrlen(utf8));
    // Looked up in place; stored as a copy, since expat reuses the memory of its names.
    auto known = names.constFind(QByteArray::fromRawData(utf8, size));
    if (known == names.constEnd())
        known = names.insert(QByteArray(utf8, size), QString::fromUtf8(utf8, size));
    return *known;
}

void XmlTreeReader::Start(const char* name, const char** attributes) {
    const char** end = attributes;
    while (*end)
        end += 2;
    if (++elements > MaxElements || int(open.size()) >= MaxDepth ||
        end - attributes > 2 * MaxAttributes) {
        Stop();
        return;
    }
    XmlElement::Attributes values;
    values.reserve(size_t(end - attributes) / 2);
    for (const char** next = attributes; next != end; next += 2)
        values.emplace_back(Name(next[0]), QString::fromUtf8(next[1]));
    auto element = std::make_unique<XmlElement>(Name(name), std::move(values));
    XmlElement* raw = element.get();
    if (open.empty())
        root = std::move(element);
    else
        open.back()->AppendChild(std::move(element));
    open.push_back(raw);
}

std::unique_ptr<XmlElement> XmlTreeReader::Read(const QByteArray& content) {
    if (!TagsWithinAttributeLimit(content, MaxAttributes))
        return nullptr;
    XML_Parser created = XML_ParserCreate(nullptr);
    if (!created)
        return nullptr;
    parser = created;
    XML_SetUserData(created, this);
    XML_SetElementHandler(created, &OnStart, &OnEnd);
    XML_SetStartDoctypeDeclHandler(created, &OnDoctype);
    // One call with the whole text: fed in pieces, expat 2.5 scans a long token again from its
    // start with every piece.
    const XML_Status status =
        XML_Parse(created, content.constData(), int(content.size()), XML_TRUE);
    XML_ParserFree(created);
    parser = nullptr;
    if (status != XML_STATUS_OK || refused)
        return nullptr;
    return std::move(root);
}
