/*
 * Converts text to and from GLib's printed GVariant form for string desktop settings: variantText
 * quotes and escapes a value for writing, and variantValue reads a value back from a command's
 * answer.
 */
#include "core/ThemeCommands.hpp"

#include <glib.h>

#include <stdexcept>

namespace torvia::themecmd {

std::string variantText(const std::string& value) {
    if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr) ||
        value.find('\0') != std::string::npos)
        throw std::invalid_argument("Not a valid text for a desktop setting: " + value);
    // The sink takes ownership of the floating reference, so the single unref below frees the
    // value.
    GVariant* v = g_variant_ref_sink(g_variant_new_string(value.c_str()));
    gchar* printed = g_variant_print(v, FALSE);
    std::string out(printed);
    g_free(printed);
    g_variant_unref(v);
    return out;
}

std::string variantValue(const std::string& answer) {
    std::string text = answer;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    GError* err = nullptr;
    GVariant* v = g_variant_parse(G_VARIANT_TYPE_STRING, text.c_str(), nullptr, nullptr, &err);
    if (v) {
        std::string out(g_variant_get_string(v, nullptr));
        g_variant_unref(v);
        return out;
    }
    // Text that does not parse as a string falls back to the answer with every "'" removed.
    g_clear_error(&err);
    std::string out;
    for (char ch : text)
        if (ch != '\'') out += ch;
    return out;
}

} // namespace torvia::themecmd
