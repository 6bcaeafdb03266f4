#pragma once

// Owners of the handles the window draws with. Each frees or gives back its
// handle when it goes out of scope, on every way out of a function, so no
// create has to be matched by hand with its free.
#include <windows.h>

#include <utility>

// A handle and the one call that frees it; empty (nullptr) frees nothing.
template <typename Handle, typename Free>
class Owned
{
public:
    Owned() = default;
    explicit Owned(Handle handle)
        : m_handle(handle)
    {
    }
    Owned(Owned&& other) noexcept
        : m_handle(other.release())
    {
    }
    Owned& operator=(Owned&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    Handle get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    // Frees what is held and holds handle instead.
    void reset(Handle handle = nullptr)
    {
        if (Handle old = std::exchange(m_handle, handle))
            Free{}(old);
    }
    Handle release() { return std::exchange(m_handle, nullptr); }

private:
    Handle m_handle = nullptr;
};

struct DeleteGdiObject
{
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct DestroyIconHandle
{
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct DeleteMemoryDc
{
    void operator()(HDC dc) const { DeleteDC(dc); }
};

using OwnedBitmap = Owned<HBITMAP, DeleteGdiObject>;
using OwnedFont = Owned<HFONT, DeleteGdiObject>;
using OwnedBrush = Owned<HBRUSH, DeleteGdiObject>;
using OwnedIcon = Owned<HICON, DestroyIconHandle>;
// A DC of CreateCompatibleDC's, to draw off screen.
using MemoryDc = Owned<HDC, DeleteMemoryDc>;

// A window's DC from GetDC (the screen's for nullptr), given back to it.
class WindowDc
{
public:
    explicit WindowDc(HWND window)
        : m_window(window)
        , m_dc(GetDC(window))
    {
    }
    ~WindowDc()
    {
        if (m_dc)
            ReleaseDC(m_window, m_dc);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

// The DC of WM_PAINT: BeginPaint, and EndPaint whatever the painting did.
class PaintDc
{
public:
    explicit PaintDc(HWND window)
        : m_window(window)
        , m_dc(BeginPaint(window, &m_paint))
    {
    }
    ~PaintDc() { EndPaint(m_window, &m_paint); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;

    HDC get() const { return m_dc; }
    // What needs painting.
    const RECT& area() const { return m_paint.rcPaint; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc;
};

// An object selected into a DC for a while; the one it replaced goes back.
// A DC must not be freed, nor its object deleted, while it holds one of
// ours, so this is declared after the owners of both.
class Selection
{
public:
    Selection(HDC dc, HGDIOBJ object)
        : m_dc(dc)
        , m_old(SelectObject(dc, object))
    {
    }
    ~Selection()
    {
        if (m_old && m_old != HGDI_ERROR)
            SelectObject(m_dc, m_old);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// A DC's state (clip, colours, alignment) saved, and put back at the end.
class SavedDcState
{
public:
    explicit SavedDcState(HDC dc)
        : m_dc(dc)
        , m_saved(SaveDC(dc))
    {
    }
    ~SavedDcState()
    {
        if (m_saved)
            RestoreDC(m_dc, m_saved);
    }
    SavedDcState(const SavedDcState&) = delete;
    SavedDcState& operator=(const SavedDcState&) = delete;

private:
    HDC m_dc;
    int m_saved;
};
