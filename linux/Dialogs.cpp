/*
 * Shows modal boxes through one helper, which returns once the box is closed. ShowException sets
 * the icon itself, since an error can come before the strip's start-up has done so.
 */
#include "linux/Dialogs.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "core/Content.h"

namespace {

void MessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QWidget* owner) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace

void UseHaloraIcon() {
    // An icon already set is kept, so repeated calls don't load it again.
    if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(QIcon(QStringLiteral(":/Halora.ico")));
}

void MessageDlg(const QString& text, const QString& caption, QWidget* owner) {
    MessageBox(QMessageBox::Information, caption, text, owner);
}

void ShowException(const std::exception* e, QWidget* strip) {
    UseHaloraIcon();
    const QString title = strip ? strip->windowTitle() : QString();
    const QString text = QString::fromStdString(core::ErrorText(e ? e->what() : ""));
    // A hidden strip still lends its title but not its window, so the box then has no owner.
    MessageBox(QMessageBox::Critical, title.isEmpty() ? QStringLiteral("Halora") : title, text,
               strip && strip->isVisible() ? strip : nullptr);
}
