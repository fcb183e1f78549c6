// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PasswordDialog.hpp"

#include "ui/GetTextBox.hpp"
#include "ui/WidsManager.hpp"

#include <memory>

namespace torvia {

MessageDialog* PasswordDialog::ask(Gtk::Widget& context, const std::string& message,
                                   std::function<void(std::string)> onSubmit, const std::string& boxName) {
    // A shared slot, because onDone is made before the dialog exists. It is filled once
    // showMessage returns.
    auto dialog = std::make_shared<MessageDialog*>(nullptr);
    TextBoxOptions opts;
    opts.hint = "Password";
    opts.obscure = true;
    opts.onDone = [dialog, onSubmit = std::move(onSubmit)](const std::string& password) {
        // Dismissing first and then clearing the slot means a second Enter dismisses nothing.
        // onSubmit runs after the dialog is closed.
        if (*dialog) (*dialog)->dismiss();
        *dialog = nullptr;
        if (onSubmit) onSubmit(password);
    };
    auto* box = Gtk::make_managed<GetTextBox>(std::move(opts));
    box->set_name(boxName);
    *dialog = WidsManager::showMessage(context, message, "Authenticator", {.child = box});
    return *dialog;
}

} // namespace torvia
