#pragma once
// The window's stored layout, read from the same Qt Designer file that the Qt host compiles
// (src/gui/QtMainForm.ui), so that both hosts show one layout: the form's size and caption, its
// controls in layout order with their geometry and properties, and which handler each control's
// click calls. Values only; any thread.
#include "ui/Geometry.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LayoutItem
{
    std::string className; // QtImgBtn, QtALProgressBar, QtLabel, QLabel, QFrame
    std::string name;
    Rect bounds;
    // Properties as written: numbers, "true"/"false", strings (UTF-8).
    std::map<std::string, std::string> properties;

    std::optional<std::string> Property(const std::string& key) const;
    int IntProperty(const std::string& key, int fallback) const;
    bool BoolProperty(const std::string& key, bool fallback) const;
    // The colour of a "color: #rrggbb" style sheet, as 0xRRGGBB.
    std::optional<uint32_t> StyleColour() const;
};

struct FormLayout
{
    int width = 0;
    int height = 0;
    std::u16string caption;
    std::vector<LayoutItem> items;
    // Control name -> the handler its click calls.
    std::map<std::string, std::string> clicks;
};

// platform::Exception naming what is wrong when the text is not such a layout.
FormLayout ParseFormLayout(std::string_view xml);

// The resource name of a layout picture given as ":/layout/NAME.png": NAME.
std::u16string LayoutPictureName(const std::string& path);
