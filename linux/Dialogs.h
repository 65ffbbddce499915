#pragma once
// The Linux program's boxes, modal, with one OK button that Enter and Esc
// also press, and the icon that they and the strip carry.

#include <exception>

class QString;
class QWidget;

// Gives every window of the program Halora's icon (the strip's taskbar
// entry, the boxes), once.
void UseHaloraIcon();

// An information box: `text` under `caption`, over `owner`.
void MessageDlg(const QString& text, const QString& caption, QWidget* owner);

// Shows an exception (null: one of no known type) in the error box,
// captioned with the strip's title as the taskbar shows it and over the
// strip while it is shown; without a strip, captioned with the program's name.
void ShowException(const std::exception* e, QWidget* strip);
