#pragma once
// Points and rectangles in pixels, as the window's behaviour and its hosts exchange them.
struct Point
{
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
    Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
    Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
};

// Left, top, width, height.
struct Rect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(Point p) const { return p.x >= left && p.x < Right() && p.y >= top && p.y < Bottom(); }
    Point Centre() const { return {left + width / 2, top + height / 2}; }
    bool operator==(const Rect&) const = default;
};
