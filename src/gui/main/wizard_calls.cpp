/*
 * Each wizard entry point builds a context and forwards to its wizard. The context always carries
 * the desktop catalogue, and carries the session's store only when the parent is the main window.
 */
#include "gui/main/wizard_calls.h"

#include "gui/main/desktop_session.h"
#include "gui/main/form_main.h"
#include "gui/wizards/desktop_catalogue.h"
#include "gui/wizards/form_new_batch.h"
#include "gui/wizards/form_new_conversion.h"
#include "model/settings/conversion_settings.h"

namespace vc::gui {

namespace {
TWizardContext ContextFor(QWidget* parent) {
    TWizardContext context;
    context.catalogue = &DesktopCatalogue();
    // For any other parent, or a null one, store is not set and keeps the value TWizardContext
    // gives it by default.
    if (auto* window = qobject_cast<TFormMain*>(parent))
        context.store = window->Session().Store();
    return context;
}
} // namespace

std::unique_ptr<TConversionSettings> RunNewConversionWizard(QWidget* parent, const QString& file) {
    return NewConversionWizard(file, ContextFor(parent), parent);
}

// The files are passed through unchanged and in order; the batch wizard receives the list as
// given.
std::unique_ptr<TConversionSettings> RunBatchWizard(QWidget* parent, const QStringList& files) {
    return NewBatchWizard(ContextFor(parent), parent, files);
}

std::unique_ptr<TConversionSettings> RunConvertAgainWizard(QWidget* parent,
                                                           const TConversionSettings& request) {
    return ConvertAgainWizard(request, ContextFor(parent), parent);
}

} // namespace vc::gui
