/*
 * Turns Designer XML into plain values that need neither the XML document nor Qt afterwards.
 * ParseFormLayout throws only for unreadable XML or a missing form; absent details fall back to
 * zeros and empty strings. The LayoutItem getters interpret the stored property strings later,
 * when a control asks for them.
 */
#include "FormLayout.h"

#include "platform/Exception.h"
#include "platform/Text.h"

#include <pugixml.hpp>

#include <cstdlib>

namespace {

// The value sits in a typed child element: a property holding <number>3</number> yields "3". A
// rect has four numbers and no single text, so it yields an empty string and is read by RectOf
// instead.
std::string ValueOf(const pugi::xml_node& property)
{
    const pugi::xml_node value = property.first_child();
    if (std::string_view(value.name()) == "rect")
        return {};
    return value.text().as_string();
}

Rect RectOf(const pugi::xml_node& widget)
{
    // pugixml answers a failed lookup with a null node that reads as 0, so a widget without
    // geometry gets an all-zero rectangle.
    const pugi::xml_node rect = widget.find_child_by_attribute("property", "name", "geometry").child("rect");
    return {rect.child("x").text().as_int(), rect.child("y").text().as_int(), rect.child("width").text().as_int(),
            rect.child("height").text().as_int()};
}

} // namespace

std::optional<std::string> LayoutItem::Property(const std::string& key) const
{
    const auto it = properties.find(key);
    if (it == properties.end())
        return std::nullopt;
    return it->second;
}

int LayoutItem::IntProperty(const std::string& key, int fallback) const
{
    const auto value = Property(key);
    // The fallback serves only an absent property; text that is not a number gives 0.
    return value ? std::atoi(value->c_str()) : fallback;
}

bool LayoutItem::BoolProperty(const std::string& key, bool fallback) const
{
    const auto value = Property(key);
    return value ? *value == "true" : fallback;
}

std::optional<uint32_t> LayoutItem::StyleColour() const
{
    const auto style = Property("styleSheet");
    if (!style)
        return std::nullopt;
    const size_t at = style->find("color:");
    const size_t hash = at == std::string::npos ? at : style->find('#', at);
    // Six characters must follow the hash. In "color: #1a2b3c" the hash is at 7 and 7 + 7 equals
    // the size of 14, so it passes and gives 0x1A2B3C; "color: #fff" gives nothing.
    if (hash == std::string::npos || hash + 7 > style->size())
        return std::nullopt;
    return static_cast<uint32_t>(std::strtoul(style->substr(hash + 1, 6).c_str(), nullptr, 16));
}

FormLayout ParseFormLayout(std::string_view xml)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed)
        throw platform::Exception(std::string("The window layout cannot be read: ") + parsed.description());
    const pugi::xml_node form = document.child("ui").child("widget");
    if (!form)
        throw platform::Exception("The window layout holds no form");

    FormLayout layout;
    const Rect size = RectOf(form);
    layout.width = size.width;
    layout.height = size.height;
    layout.caption =
        platform::FromUtf8(form.find_child_by_attribute("property", "name", "windowTitle").child("string").text().as_string());
    // Only direct children of the form are taken, in document order; widgets nested deeper are not
    // visited.
    for (const pugi::xml_node widget : form.children("widget")) {
        LayoutItem item;
        item.className = widget.attribute("class").as_string();
        item.name = widget.attribute("name").as_string();
        item.bounds = RectOf(widget);
        for (const pugi::xml_node property : widget.children("property"))
            item.properties[property.attribute("name").as_string()] = ValueOf(property);
        layout.items.push_back(std::move(item));
    }
    for (const pugi::xml_node connection : document.child("ui").child("connections").children("connection")) {
        // The slot loses its parameter list, so "startClick()" is stored as "startClick". The
        // signal is not looked at, and a later connection from the same sender replaces an earlier
        // one.
        std::string slot = connection.child("slot").text().as_string();
        if (const size_t paren = slot.find('('); paren != std::string::npos)
            slot.resize(paren);
        layout.clicks[connection.child("sender").text().as_string()] = slot;
    }
    return layout;
}

std::u16string LayoutPictureName(const std::string& path)
{
    // ":/layout/Up.png" is cut after the last slash to "Up.png", then at the last dot to "Up".
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    return platform::FromUtf8(name);
}
