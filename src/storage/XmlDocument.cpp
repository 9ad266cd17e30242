// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlDocument.h"

#include "AtomicWrite.h"
#include "DocumentEncoding.h"
#include "RegularFile.h"
#include "XmlText.h"
#include "XmlTreeReader.h"

#include <cerrno>

namespace {
// Loads a file into an element tree and writes the tree back as indented text. Load takes the
// bytes through reading, conversion to UTF-8 and parsing; the first stage that fails records its
// reason and leaves no tree. Save builds the whole text in memory before it hands it over for
// writing. Serializing and searching walk the tree with stacks of their own instead of recursion.
constexpr qsizetype IndentWidth = 4;

void Indent(QByteArray& out, size_t depth) {
    out.append('\n').append(qsizetype(depth) * IndentWidth, ' ');
}

void WriteStart(QByteArray& out, const XmlElement& element, size_t depth) {
    Indent(out, depth);
    out.append('<');
    AppendXmlName(out, element.TagName());
    for (const auto& [name, value] : element.AttributeList()) {
        out.append(' ');
        AppendXmlName(out, name);
        out.append("=\"");
        AppendXmlAttributeValue(out, value);
        out.append('"');
    }
    // A childless element is closed right here and WriteEnd adds nothing for it, so both must use
    // the same test.
    out.append(element.Children().empty() ? "/>" : ">");
}

void WriteEnd(QByteArray& out, const XmlElement& element, size_t depth) {
    if (element.Children().empty())
        return;
    Indent(out, depth);
    out.append("</");
    AppendXmlName(out, element.TagName());
    out.append('>');
}

// The whole document as UTF-8 text, one element a line, indented by its depth. Iterative, as the
// reader is, for very deep trees.
QByteArray Serialized(const XmlElement& top) {
    QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // (element, next child to write)
    std::vector<std::pair<const XmlElement*, size_t>> stack{{&top, 0}};
    WriteStart(out, top, 0);
    while (!stack.empty()) {
        auto& [element, next] = stack.back();
        if (next == element->Children().size()) {
            WriteEnd(out, *element, stack.size() - 1);
            stack.pop_back();
            continue;
        }
        // next moves on before the push below, which may reallocate the stack and leave both
        // bindings dangling; child lives in the tree and stays valid.
        const XmlElement& child = *element->Children()[next++];
        // The stack holds the ancestors, so its size is the child's depth: 1, or four blanks,
        // directly under the top.
        WriteStart(out, child, stack.size());
        stack.emplace_back(&child, 0);
    }
    out.append('\n');
    return out;
}
} // namespace

bool XmlDocument::Load(const QString& path) {
    root.reset();
    loadProblem = ReadProblem();
    int error = 0;
    const std::optional<QByteArray> content = ReadRegularFile(path, MaxFileSize, &error);
    if (!content) {
        loadProblem = ReadProblem::FromError(error);
        return false;
    }
    const DocumentEncoding text = DocumentEncoding::Convert(*content);
    if (!text.problem.isEmpty()) {
        loadProblem = ReadProblem::Unreadable(text.problem);
        return false;
    }
    XmlTreeReader reader;
    root = reader.Read(text.utf8);
    if (!root)
        loadProblem = ReadProblem::Unreadable(reader.Problem());
    return root != nullptr;
}

bool XmlDocument::Save(const QString& path) {
    // Without a tree nothing is written and EIO stands for the error.
    saveError = root ? WriteFileAtomically(path, Serialized(*root)) : EIO;
    return saveError == 0;
}

XmlElement* XmlDocument::SetDocumentElement(std::unique_ptr<XmlElement> element) {
    // The document owns the element; the answered pointer dies with the next Load or
    // SetDocumentElement.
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
        // Pushed last to first, so the first child is popped first and its whole subtree comes
        // before its siblings.
        for (auto child = next->Children().rbegin(); child != next->Children().rend(); ++child)
            pending.push_back(child->get());
    }
    return found;
}
