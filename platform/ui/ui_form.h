// A small modal form of fixed client size whose face the program paints
// itself through the drawing layer (platform/draw/kdraw.h), with real push
// buttons and clickable link areas on top (used by the About box).
//
// Positions and sizes given to the form are logical pixels. The face is a
// 32-bit picture in device pixels (the client size times the window's scale
// factor) that the form owns and shows 1:1.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/draw/kdraw.h"

namespace kestrum::ui {

class ModalForm {
 public:
  ModalForm(const std::string& caption, int client_width, int client_height);
  ~ModalForm();

  // Paints the whole face into dc: width x height device pixels, scale
  // device pixels per logical pixel (1 on most screens). The DC, its
  // picture and the objects selected into it at the start belong to the
  // form; select them back before deleting objects of your own.
  std::function<void(KDRAW_HDC dc, int width, int height, int scale)> on_paint;

  // A push button at (x, y), size w x h in logical pixels.
  void AddButton(const std::string& caption, int x, int y, int w, int h, std::function<void()> on_click);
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
