// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlTreeReader.h"

#include "TagScan.h"

#include <QCoreApplication>
#include <algorithm>
#include <expat.h>

namespace {
// Drives expat over one UTF-8 text and turns its callbacks into a tree. Read scans the tags first,
// then parses in a single call, during which the static handlers find the reader through the user
// data pointer. The open elements form a stack: a start attaches the new element to the top one
// and pushes it, an end pops it. An exceeded limit stops the parser with a text of its own; other
// failures are worded from expat's error code and line.
QString ErrorText(XML_Error error) {
    switch (error) {
    case XML_ERROR_SYNTAX:
        return QCoreApplication::translate("XmlTreeReader", "синтаксическая ошибка");
    case XML_ERROR_INVALID_TOKEN:
        return QCoreApplication::translate("XmlTreeReader", "недопустимый символ");
    case XML_ERROR_TAG_MISMATCH:
        return QCoreApplication::translate("XmlTreeReader",
                                           "закрывающий тег не совпадает с открывающим");
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return QCoreApplication::translate("XmlTreeReader", "атрибут повторяется");
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return QCoreApplication::translate("XmlTreeReader", "текст после корневого элемента");
    case XML_ERROR_UNDEFINED_ENTITY:
        return QCoreApplication::translate("XmlTreeReader", "неизвестная сущность");
    case XML_ERROR_BAD_CHAR_REF:
        return QCoreApplication::translate("XmlTreeReader", "недопустимая ссылка на символ");
    default:
        return QCoreApplication::translate("XmlTreeReader", "ошибка разбора %1").arg(int(error));
    }
}
} // namespace

void XmlTreeReader::OnStart(void* self, const char* name, const char** attributes) {
    // The pointer is the one Read gave to XML_SetUserData, since expat's C interface cannot call a
    // member function.
    static_cast<XmlTreeReader*>(self)->Start(name, attributes);
}

// Expat ends an empty element right after starting it, even when the start stopped the parser.
void XmlTreeReader::OnEnd(void* self, const char*) {
    auto* reader = static_cast<XmlTreeReader*>(self);
    // A refused start pushed nothing, so popping here would take off the parent, or pop an empty
    // stack at the document element.
    if (!reader->refused)
        reader->open.pop_back();
}

void XmlTreeReader::OnDoctype(void* self, const char*, const char*, const char*,
                              int internalSubset) {
    if (internalSubset)
        static_cast<XmlTreeReader*>(self)->Stop(QCoreApplication::translate(
            "XmlTreeReader", "объявление типа документа с внутренним подмножеством не читается"));
}

void XmlTreeReader::Stop(QString why) {
    // The stop makes XML_Parse fail, and this flag tells Read to keep the text set here instead of
    // asking expat for one. XML_FALSE means that the parse cannot be resumed.
    refused = true;
    problem = std::move(why);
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
    // Expat gives names and values in turn up to a null: three attributes move end on by 6.
    const char** end = attributes;
    while (*end)
        end += 2;
    // The element is counted before the test, so 500000 elements pass and the next one stops the
    // parse.
    if (++elements > MaxElements) {
        Stop(QCoreApplication::translate("XmlTreeReader", "больше %1 элементов").arg(MaxElements));
        return;
    }
    // open holds the ancestors, so with 10000 of them this element would stand at level 10001.
    if (int(open.size()) >= MaxDepth) {
        Stop(QCoreApplication::translate("XmlTreeReader", "элементы вложены глубже %1 уровней")
                 .arg(MaxDepth));
        return;
    }
    // There are two pointers an attribute, so 10000 attributes make 20000 and still pass.
    if (end - attributes > 2 * MaxAttributes) {
        Stop(QCoreApplication::translate("XmlTreeReader", "у элемента больше %1 атрибутов")
                 .arg(MaxAttributes));
        return;
    }
    XmlElement::Attributes values;
    values.reserve(size_t(end - attributes) / 2);
    for (const char** next = attributes; next != end; next += 2)
        values.emplace_back(Name(next[0]), QString::fromUtf8(next[1]));
    auto element = std::make_unique<XmlElement>(Name(name), std::move(values));
    // Taken before the move: the parent or root owns the element, while open only points to it.
    XmlElement* raw = element.get();
    if (open.empty())
        root = std::move(element);
    else
        open.back()->AppendChild(std::move(element));
    open.push_back(raw);
}

// Where expat stopped, for the user: a document that ends too early was most likely cut off.
QString XmlTreeReader::ParseProblem() const {
    // Needs the live parser for its code and line, so Read calls this before XML_ParserFree.
    const auto expat = static_cast<XML_Parser>(parser);
    const XML_Error error = XML_GetErrorCode(expat);
    const auto line = qulonglong(XML_GetCurrentLineNumber(expat));
    switch (error) {
    case XML_ERROR_NO_ELEMENTS:
        return QCoreApplication::translate("XmlTreeReader",
                                           "файл обрезан или не является XML: строка %1")
            .arg(line);
    // With these codes the text ended inside a token, a character or a CDATA section, so the file
    // is called cut off.
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return QCoreApplication::translate("XmlTreeReader", "файл обрезан: строка %1").arg(line);
    default:
        return QCoreApplication::translate("XmlTreeReader",
                                           "файл не является правильным XML: строка %1, %2")
            .arg(line)
            .arg(ErrorText(error));
    }
}

std::unique_ptr<XmlElement> XmlTreeReader::Read(const QByteArray& utf8) {
    problem.clear();
    if (!TagsWithinAttributeLimit(utf8, MaxAttributes)) {
        problem = QCoreApplication::translate("XmlTreeReader", "у элемента больше %1 атрибутов")
                      .arg(MaxAttributes);
        return nullptr;
    }
    // Told the encoding, expat ignores the one the declaration names.
    XML_Parser created = XML_ParserCreate("UTF-8");
    if (!created) {
        problem = QCoreApplication::translate("XmlTreeReader", "не хватает памяти");
        return nullptr;
    }
    parser = created;
    XML_SetUserData(created, this);
    XML_SetElementHandler(created, &OnStart, &OnEnd);
    XML_SetStartDoctypeDeclHandler(created, &OnDoctype);
    // One call with the whole text: fed in pieces, expat 2.5 scans a long token again from its
    // start with every piece.
    const XML_Status status = XML_Parse(created, utf8.constData(), int(utf8.size()), XML_TRUE);
    // After a refusal problem already holds the reason, which expat's code for a stopped parse
    // would replace with a vaguer one.
    if (status != XML_STATUS_OK && !refused) {
        // True for no bytes at all too, so a file of length 0 and one of blanks are both called
        // empty.
        const bool blank = std::all_of(utf8.begin(), utf8.end(), [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        });
        problem =
            blank ? QCoreApplication::translate("XmlTreeReader", "файл пуст") : ParseProblem();
    }
    XML_ParserFree(created);
    // Stop and ParseProblem use this member, so it must not keep pointing to the freed parser.
    parser = nullptr;
    if (status != XML_STATUS_OK || refused)
        return nullptr;
    // The caller becomes the owner of the whole tree, and the reader keeps none.
    return std::move(root);
}
