#include "modules/desktopui/dialog.h"

#include <gtk/gtk.h>

#include <mutex>

#include "modules/desktopui/question.h"

namespace desktopui {
namespace {

// GTK keeps its state for the process: it is set up once, and one dialog runs
// at a time.
std::mutex dialogLock;

gboolean OnTimeUp(gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
  return G_SOURCE_REMOVE;
}

}  // namespace

int AskInDialog(const TrayTexts& t, uint32_t timeoutMs) {
  std::lock_guard<std::mutex> hold(dialogLock);
  // The client's locale stays as it is: GTK would set it from the environment.
  static bool setUp = false;
  if (!setUp) gtk_disable_setlocale();
  setUp = true;
  if (!gtk_init_check(nullptr, nullptr)) {
    Say("the start-up question could not be asked: no display for its window");
    return kNoAnswer;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_NONE, "%s", t.dialogQuery.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), t.dialogCaption.c_str());
  if (!t.dialogNoInfo.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             t.dialogNoInfo.c_str());
  }
  // The texts' access marks become GTK's mnemonics.
  gtk_dialog_add_button(GTK_DIALOG(dialog), MenuLabel(t.cancel).c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), MenuLabel(t.ok).c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  guint timer = g_timeout_add(timeoutMs, OnTimeUp, dialog);
  gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  if (g_main_context_find_source_by_id(nullptr, timer) != nullptr) g_source_remove(timer);
  gtk_widget_destroy(dialog);
  // Lets the window go from the screen before the caller goes on.
  while (gtk_events_pending())
    gtk_main_iteration();
  return response == GTK_RESPONSE_OK ? 1 : response == GTK_RESPONSE_CANCEL ? 0 : kNoAnswer;
}

}  // namespace desktopui
