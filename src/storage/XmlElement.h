// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One element of an XmlDocument: a tag, attributes in the order they were first set, and child
// elements. Text, comments and processing instructions are not kept; nothing reads them.
class XmlElement {
public:
    using Attributes = std::vector<std::pair<QString, QString>>;

    explicit XmlElement(QString tagName);
    // `attributes` have distinct names, as a parsed element's have.
    XmlElement(QString tagName, Attributes attributes);
    ~XmlElement();
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    const QString& TagName() const { return tagName; }

    std::optional<QString> Attribute(const QString& name) const; // none when absent
    void SetAttribute(const QString& name, const QString& value);
    const Attributes& AttributeList() const { return attributes; }

    XmlElement* AppendChild(std::unique_ptr<XmlElement> child);
    const std::vector<std::unique_ptr<XmlElement>>& Children() const { return children; }

private:
    QString tagName;
    Attributes attributes;
    std::vector<std::unique_ptr<XmlElement>> children;
};
