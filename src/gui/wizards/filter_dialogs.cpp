/*
 * Finds the dialog form for a filter's runtime kind and runs it modally. With load, the form is
 * filled from the filter first, and only an OK writes the form back into the filter.
 */
#include "gui/wizards/filter_dialogs.h"

#include "gui/wizards/form_logo_filter.h"
#include "gui/wizards/form_std_filter.h"
#include "gui/wizards/form_subtitle_filter.h"
#include "gui/wizards/form_text_filter.h"

namespace vc::gui {

namespace {

template <class Dialog, class Filter> bool Run(Filter& filter, QWidget* parent, bool load) {
    Dialog dialog(parent);
    if (load)
        dialog.Load(filter);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.Store(filter);
    return true;
}

bool Show(TAVFilter& filter, QWidget* parent, bool load) {
    if (auto* f = qobject_cast<TVideoStdFilter*>(&filter))
        return Run<TFormStdFilter>(*f, parent, load);
    if (auto* f = qobject_cast<TLogoFilter*>(&filter))
        return Run<TFormLogoFilter>(*f, parent, load);
    if (auto* f = qobject_cast<TOverlayTextFilter*>(&filter))
        return Run<TFormTextFilter>(*f, parent, load);
    if (auto* f = qobject_cast<TSubtitleFilter*>(&filter))
        return Run<TFormSubtitleFilter>(*f, parent, load);
    // A filter of any other kind gets no dialog and counts as cancelled; the casts are tried in
    // this order and the first match wins.
    return false;
}

} // namespace

bool ExecuteFilter(TAVFilter& filter, QWidget* parent) {
    return Show(filter, parent, false);
}

bool EditFilter(TAVFilter& filter, QWidget* parent) {
    return Show(filter, parent, true);
}

} // namespace vc::gui
