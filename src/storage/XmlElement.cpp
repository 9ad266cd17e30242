// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlElement.h"

// Holds a tree node that owns its children and keeps its attributes in a plain list. Lookups scan
// that list, and setting a known name changes the value in place, so the order of attributes
// survives.
XmlElement::XmlElement(QString tagName) : tagName(std::move(tagName)) {}

XmlElement::XmlElement(QString tagName, Attributes attributes)
    : tagName(std::move(tagName)), attributes(std::move(attributes)) {}

// Tears the subtree down without recursion: a hostile file may nest elements very deeply.
XmlElement::~XmlElement() {
    std::vector<std::unique_ptr<XmlElement>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<XmlElement> element = std::move(pending.back());
        pending.pop_back();
        // The children are moved out before element dies at the end of this pass, so its own
        // destructor finds nothing to descend into.
        for (auto& child : element->children)
            pending.push_back(std::move(child));
        element->children.clear();
    }
}

std::optional<QString> XmlElement::Attribute(const QString& name) const {
    for (const auto& [key, value] : attributes) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

void XmlElement::SetAttribute(const QString& name, const QString& value) {
    for (auto& attribute : attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    attributes.emplace_back(name, value);
}

XmlElement* XmlElement::AppendChild(std::unique_ptr<XmlElement> child) {
    // The child sits on the heap, so the answered pointer stays valid when the vector grows.
    children.push_back(std::move(child));
    return children.back().get();
}
