#pragma once
// Test double of the desktop's windows: the test scripts the windows (titles, rectangles,
// states, process ids) and the screen, and reads back what the program asked them to do.
#include "platform/Desktop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace klom::platform {

struct FakeWindow {
    std::uint32_t id = 0;
    std::string title;
    Rect rect{0, 0, 400, 300};
    bool minimized = false;
    bool maximized = false;
    std::int32_t pid = 0;
};

enum class WindowAction { Close, Minimize, Maximize };

struct WindowRequest {
    WindowAction action;
    std::uint32_t window;
    bool operator==(const WindowRequest&) const = default;
};

class FakeWindows : public IWindows {
public:
    // In stacking order, as topLevelWindows() answers them.
    std::vector<FakeWindow> windows;
    int width = 800;
    int height = 600;
    std::vector<WindowRequest> requests; // every close, minimise and maximise asked, in order

    // How the scripted desktop reacts to a request. By default a close is only recorded (the
    // test removes the window when its program would have gone); minimise and maximise take
    // effect at once. A maximised window gets maximizedRect (the whole screen when empty).
    bool closeRemoves = false;
    bool minimizeApplies = true;
    bool maximizeApplies = true;
    Rect maximizedRect{};

    std::uint32_t add(const std::string& title, Rect rect = {0, 0, 400, 300}, std::int32_t pid = 0)
    {
        FakeWindow w;
        w.id = nextId_++;
        w.title = title;
        w.rect = rect;
        w.pid = pid;
        windows.push_back(w);
        return w.id;
    }
    FakeWindow* find(std::uint32_t id)
    {
        auto it =
            std::find_if(windows.begin(), windows.end(), [id](const FakeWindow& w) { return w.id == id; });
        return it == windows.end() ? nullptr : &*it;
    }
    void remove(std::uint32_t id)
    {
        std::erase_if(windows, [id](const FakeWindow& w) { return w.id == id; });
    }
    void setTitle(std::uint32_t id, const std::string& title)
    {
        if (auto* w = find(id))
            w->title = title;
    }
    std::size_t count(WindowAction action, std::uint32_t id) const
    {
        return static_cast<std::size_t>(
            std::count(requests.begin(), requests.end(), WindowRequest{action, id}));
    }

    // IWindows
    std::vector<std::uint32_t> topLevelWindows() override
    {
        std::vector<std::uint32_t> ids;
        for (const auto& w : windows)
            ids.push_back(w.id);
        return ids;
    }
    std::string title(std::uint32_t window) override
    {
        auto* w = find(window);
        return w ? w->title : std::string();
    }
    Rect rect(std::uint32_t window) override
    {
        auto* w = find(window);
        return w ? w->rect : Rect{};
    }
    bool exists(std::uint32_t window) override { return find(window) != nullptr; }
    bool isMinimized(std::uint32_t window) override
    {
        auto* w = find(window);
        return w && w->minimized;
    }
    bool isMaximized(std::uint32_t window) override
    {
        auto* w = find(window);
        return w && w->maximized;
    }
    std::int32_t processId(std::uint32_t window) override
    {
        auto* w = find(window);
        return w ? w->pid : 0;
    }
    void close(std::uint32_t window) override
    {
        requests.push_back({WindowAction::Close, window});
        if (closeRemoves)
            remove(window);
    }
    void minimize(std::uint32_t window) override
    {
        requests.push_back({WindowAction::Minimize, window});
        if (auto* w = find(window); w && minimizeApplies)
            w->minimized = true;
    }
    void maximize(std::uint32_t window) override
    {
        requests.push_back({WindowAction::Maximize, window});
        if (auto* w = find(window); w && maximizeApplies) {
            w->maximized = true;
            w->minimized = false;
            bool empty = maximizedRect.width() == 0 && maximizedRect.height() == 0;
            w->rect = empty ? Rect{0, 0, width, height} : maximizedRect;
        }
    }
    int screenWidth() override { return width; }
    int screenHeight() override { return height; }

private:
    std::uint32_t nextId_ = 0x400001;
};

} // namespace klom::platform
