// A small modal form of fixed client size whose face the program paints
// itself with cairo, with real push buttons and clickable link areas on top
// (used by the About box).
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

typedef struct _cairo cairo_t;

namespace kestrum::ui {

class ModalForm {
public:
    ModalForm(const std::string& caption, int client_width, int client_height);
    ~ModalForm();

    // Paints the form's face in logical pixels (0, 0) .. (width, height).
    std::function<void(cairo_t* cr, int width, int height)> on_paint;

    // A push button at (x, y), size w x h in logical pixels.
    void AddButton(const std::string& caption, int x, int y, int w, int h,
                   std::function<void()> on_click);
    // A clickable area with a hand cursor (drawn by on_paint).
    void AddLinkArea(int x, int y, int w, int h, std::function<void()> on_click);

    // Shows the form centred on the screen and returns when it closes (also
    // on Escape and the close box).
    void ShowModal();
    // Closes a form shown by ShowModal.
    void Close();
    bool IsShowing() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrum::ui
