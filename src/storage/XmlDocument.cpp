#include "XmlDocument.h"

#include "AtomicWrite.h"
#include "RegularFile.h"
#include "XmlText.h"
#include "XmlTreeReader.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <cerrno>

namespace {
void WriteStart(QXmlStreamWriter& writer, const XmlElement& element) {
    writer.writeStartElement(XmlSafeText(element.TagName()));
    for (const auto& [name, value] : element.AttributeList())
        writer.writeAttribute(XmlSafeText(name), XmlSafeText(value));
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

// The whole document as UTF-8 text, or none when the writer failed.
std::optional<QByteArray> Serialized(const XmlElement& top) {
    QByteArray content;
    QBuffer buffer(&content);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    Write(writer, top);
    writer.writeEndDocument();
    if (writer.hasError())
        return std::nullopt;
    return content;
}
} // namespace

bool XmlDocument::Load(const QString& path) {
    root.reset();
    const std::optional<QByteArray> content = ReadRegularFile(path, MaxFileSize);
    if (!content)
        return false;
    root = XmlTreeReader().Read(*content);
    return root != nullptr;
}

bool XmlDocument::Save(const QString& path) {
    const std::optional<QByteArray> content = root ? Serialized(*root) : std::nullopt;
    saveError = content ? WriteFileAtomically(path, *content) : EIO;
    return saveError == 0;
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
