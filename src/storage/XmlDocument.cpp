#include "XmlDocument.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cerrno>

namespace {
std::unique_ptr<XmlElement> ElementFrom(const QXmlStreamReader& reader) {
    auto element = std::make_unique<XmlElement>(reader.qualifiedName().toString());
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        element->SetAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
    return element;
}

std::unique_ptr<XmlElement> Parse(QIODevice& input) {
    QXmlStreamReader reader(&input);
    reader.setNamespaceProcessing(false);
    std::unique_ptr<XmlElement> root;
    std::vector<XmlElement*> open;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            auto element = ElementFrom(reader);
            XmlElement* raw = element.get();
            if (open.empty())
                root = std::move(element);
            else
                open.back()->AppendChild(std::move(element));
            open.push_back(raw);
        } else if (token == QXmlStreamReader::EndElement) {
            open.pop_back();
        }
    }
    if (reader.hasError())
        return nullptr;
    return root;
}

void WriteStart(QXmlStreamWriter& writer, const XmlElement& element) {
    writer.writeStartElement(element.TagName());
    for (const auto& [name, value] : element.Attributes())
        writer.writeAttribute(name, value);
}

void Write(QXmlStreamWriter& writer, const XmlElement& top) {
    // (element, next child to write); iterative, as the reader is, for very deep trees
    std::vector<std::pair<const XmlElement*, size_t>> stack{{&top, 0}};
    WriteStart(writer, top);
    while (!stack.empty()) {
        auto& [element, next] = stack.back();
        if (next == element->Children().size()) {
            writer.writeEndElement();
            stack.pop_back();
            continue;
        }
        const XmlElement& child = *element->Children()[next++];
        WriteStart(writer, child);
        stack.emplace_back(&child, 0);
    }
}
} // namespace

bool XmlDocument::Load(const QString& path) {
    root.reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return false;
    root = Parse(file);
    return root != nullptr;
}

bool XmlDocument::Save(const QString& path) {
    saveError = 0;
    QSaveFile file(path);
    errno = 0;
    bool saved = root && file.open(QIODevice::WriteOnly);
    if (saved) {
        QXmlStreamWriter writer(&file);
        writer.setAutoFormatting(true);
        writer.writeStartDocument();
        Write(writer, *root);
        writer.writeEndDocument();
        saved = !writer.hasError() && file.commit();
    }
    if (!saved)
        saveError = errno != 0 ? errno : EIO;
    return saved;
}

XmlElement* XmlDocument::SetDocumentElement(std::unique_ptr<XmlElement> element) {
    root = std::move(element);
    return root.get();
}

std::vector<const XmlElement*> XmlDocument::ElementsByTagName(const XmlElement& element,
                                                              const QString& tagName) {
    std::vector<const XmlElement*> found;
    std::vector<const XmlElement*> pending{&element};
    while (!pending.empty()) {
        const XmlElement* next = pending.back();
        pending.pop_back();
        if (next != &element && next->TagName() == tagName)
            found.push_back(next);
        for (auto child = next->Children().rbegin(); child != next->Children().rend(); ++child)
            pending.push_back(child->get());
    }
    return found;
}
