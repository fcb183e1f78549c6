// SPDX-License-Identifier: GPL-3.0-or-later
// Runs inside a private desktop session (own session bus, real dconf):
// the command table for real, the home folder from the real XDG setup, and
// notifications received by a notification server in this process.
#include "app/MyAppState.hpp"
#include "core/GnomeCmd.hpp"
#include "core/Notifications.hpp"
#include "core/SystemInfo.hpp"
#include "platform/CommandRunner.hpp"
#include "support/RunUntilDone.hpp"

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <fstream>

using namespace torvia;

namespace {

// Runs one argument vector through CommandRunner::text and waits for it to end, returning its
// output text; the set and write calls use it too and drop what it returns.
std::string out(std::vector<std::string> argv) { return runUntilDone(CommandRunner().text(std::move(argv))); }

} // namespace

// Each name goes through gsettings for the GTK theme and dconf for the Shell theme. The names hold
// a space, an apostrophe, a semicolon, a $(x) and double quotes, so any slip in quoting changes
// what is read back.
TEST(DesktopCommands, GsettingsAndDconfReadBackWhatWasWritten) {
    for (const std::string name : {"Arc-Dark", "Ann's theme", "a b; $(x) \"q\""}) {
        SCOPED_TRACE(name);
        // The value is stored by one command and read by another, and readName removes the
        // gsettings quoting from the answer.
        out(GnomeCmd::setGtkTheme(name));
        // The name comes back whole, quote marks included.
        EXPECT_EQ(GnomeCmd::readName(out(GnomeCmd::getGtkTheme())), name);
        out(GnomeCmd::writeShellTheme(name));
        // dconf gives back one GVariant string holding exactly the name.
        std::string raw = out(GnomeCmd::readShellTheme());
        while (!raw.empty() && raw.back() == '\n') raw.pop_back();
        // The dconf answer is parsed as GVariant text of string type, which fails and gives null
        // when writeShellTheme's quoting is not valid GVariant text; the ASSERT then ends this
        // name and prints the raw answer.
        GVariant* v = g_variant_parse(G_VARIANT_TYPE_STRING, raw.c_str(), nullptr, nullptr, nullptr);
        ASSERT_NE(v, nullptr) << raw;
        EXPECT_EQ(g_variant_get_string(v, nullptr), name);
        // g_variant_parse hands back a reference this test owns, so it is released before the next
        // name.
        g_variant_unref(v);
    }
    // The icon theme is checked once, with a plain name.
    out(GnomeCmd::setIconTheme("Papirus"));
    EXPECT_EQ(GnomeCmd::readName(out(GnomeCmd::getIconTheme())), "Papirus");
    // Wallpaper paths go as file addresses and come back as paths.
    for (const std::string path : {"/home/u/My Pictures/été's.jpg", "/home/a/50% \"off\".png", "/p.png"}) {
        SCOPED_TRACE(path);
        // setPictureUri takes a path and readPath must turn the stored file address back into that
        // same path, with its space, its non-ASCII letters, its literal % and its quotes.
        out(GnomeCmd::setPictureUri(path));
        EXPECT_EQ(GnomeCmd::readPath(out(GnomeCmd::getPictureUri())), path);
        // The dark wallpaper is a key of its own and must keep the same rules.
        out(GnomeCmd::setPictureUriDark(path));
        EXPECT_EQ(GnomeCmd::readPath(out(GnomeCmd::getPictureUriDark())), path);
    }
}

TEST(DesktopCommands, UnsetShellThemeReadsEmpty) {
    // With the key reset there is no stored value, and readName must turn the read's answer into
    // the empty string.
    out({"dconf", "reset", GnomeCmd::userThemeKey});
    EXPECT_EQ(GnomeCmd::readName(out(GnomeCmd::readShellTheme())), "");
}

// getHome fills SystemInfo::homeDir as it ends, and in this session it must agree with GLib's home
// folder.
TEST(DesktopCommands, HomeFromTheSessionsDocumentsFolder) {
    runUntilDone(SystemInfo::getHome());
    EXPECT_EQ(SystemInfo::homeDir, g_get_home_dir());
}

namespace {

// A notification server on the session bus that records what it is sent.
class NotificationServer {
public:
    // The four string arguments of one Notify call, copied out of the call's parameters.
    struct Sent {
        std::string app, icon, summary, body;
    };

    // Registers the object, asks for the bus name and turns the main loop until the name is owned,
    // so a Notify sent after construction reaches this server.
    NotificationServer() {
        static const char* xml =
            "<node><interface name='org.freedesktop.Notifications'>"
            "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
            "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
            "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
            "<method name='Notify'><arg type='s'/><arg type='u'/><arg type='s'/><arg type='s'/><arg type='s'/>"
            "<arg type='as'/><arg type='a{sv}'/><arg type='i'/><arg type='u' direction='out'/></method>"
            "</interface></node>";
        // The XML declares one interface, which is why interfaces[0] is handed to the registration
        // below.
        node_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        conn_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // GDBus keeps a pointer to this table while the object stays registered, so it is static;
        // only the method-call handler is set.
        static const GDBusInterfaceVTable vtable = {&NotificationServer::call, nullptr, nullptr, {}};
        // The object's user data is this server, so the server must not be gone while the
        // registration lives; the destructor removes it.
        reg_ = g_dbus_connection_register_object(conn_, "/org/freedesktop/Notifications", node_->interfaces[0], &vtable,
                                                 this, nullptr, nullptr);
        // acquired is the name-acquired callback and no name-lost callback is set; owned_ stays
        // false until the bus grants the name.
        owner_ = g_bus_own_name_on_connection(conn_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                                              &NotificationServer::acquired, nullptr, this, nullptr);
        while (!owned_) g_main_context_iteration(nullptr, TRUE);
    }
    // Undoes the constructor in reverse order: name, object, connection, node info.
    ~NotificationServer() {
        g_bus_unown_name(owner_);
        g_dbus_connection_unregister_object(conn_, reg_);
        g_object_unref(conn_);
        g_dbus_node_info_unref(node_);
    }
    // Appended by call in the order calls arrive; tests clear it before each case.
    std::vector<Sent> sent;

private:
    // Sets the flag the constructor's loop waits on.
    static void acquired(GDBusConnection*, const gchar*, gpointer self) {
        static_cast<NotificationServer*>(self)->owned_ = true;
    }
    // Picks a reply by method name: Notify is recorded, GetCapabilities gets an empty list and
    // anything else gets the four server information strings.
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                     GDBusMethodInvocation* inv, gpointer selfp) {
        auto* self = static_cast<NotificationServer*>(selfp);
        if (g_strcmp0(method, "Notify") == 0) {
            const gchar *app, *icon, *summary, *body;
            guint32 id;
            // Notify's arguments are app name, id to replace, icon, summary, body, actions, hints
            // and timeout. "&s" borrows pointers into params, so the texts are copied into
            // std::string before this handler returns.
            g_variant_get_child(params, 0, "&s", &app);
            g_variant_get_child(params, 1, "u", &id);
            g_variant_get_child(params, 2, "&s", &icon);
            g_variant_get_child(params, 3, "&s", &summary);
            g_variant_get_child(params, 4, "&s", &body);
            self->sent.push_back({app, icon, summary, body});
            // Every notification is answered with the id 1.
            g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", 1u));
        } else if (g_strcmp0(method, "GetCapabilities") == 0) {
            // A one-element tuple holding an empty string array; the @as gives the empty array its
            // type.
            g_dbus_method_invocation_return_value(inv, g_variant_new_parsed("(@as [],)"));
        } else {
            g_dbus_method_invocation_return_value(inv, g_variant_new("(ssss)", "test", "torvia", "1", "1.2"));
        }
    }
    GDBusNodeInfo* node_ = nullptr;
    GDBusConnection* conn_ = nullptr;
    // Ids given back by the registration and by the name request, needed to undo them.
    guint reg_ = 0, owner_ = 0;
    bool owned_ = false;
};

} // namespace

// Summaries that look like options ("-u", "--help", "--"), a body full of shell characters and an
// empty body must all arrive as sent.
TEST(DesktopNotifications, SummaryAndBodyArriveUnchanged) {
    // Set first because iconFile is built from homeDir.
    SystemInfo::homeDir = g_get_home_dir();
    NotificationServer server;
    struct Case {
        const char* summary;
        const char* body;
    };
    const Case cases[] = {
        {"Info", "Done"},
        {"-u", "--help"},
        {"--", "it's \"quoted\" $HOME; rm -rf ~ `x`"},
        {"ERROR!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        // Cleared so the size check counts only this case's Notify.
        server.sent.clear();
        // send must report success and must lead to exactly one Notify call.
        EXPECT_TRUE(runUntilDone(Notifications::send(c.summary, c.body)));
        ASSERT_EQ(server.sent.size(), 1u);
        EXPECT_EQ(server.sent[0].app, "Torvia");
        EXPECT_EQ(server.sent[0].icon, Notifications::iconFile());
        EXPECT_EQ(server.sent[0].summary, c.summary);
        EXPECT_EQ(server.sent[0].body, c.body);
    }
}

TEST(DesktopNotifications, FailedShellProbeNotifies) {
    SystemInfo::homeDir = g_get_home_dir();
    NotificationServer server;
    std::string oldPath = g_getenv("PATH");
    // A PATH that has notify-send but no gnome-shell.
    gchar* notify = g_find_program_in_path("notify-send");
    ASSERT_NE(notify, nullptr);
    std::string bin = std::string(g_get_home_dir()) + "/onlynotify";
    g_mkdir_with_parents(bin.c_str(), 0755);
    ASSERT_EQ(symlink(notify, (bin + "/notify-send").c_str()), 0);
    g_free(notify);
    // With only that folder on PATH, gnome-shell cannot be found while notify-send still can.
    g_setenv("PATH", bin.c_str(), TRUE);
    // A value set beforehand, which the failed probe must leave in place.
    SystemInfo::shellVersionFull = "43.1";
    runUntilDone(SystemInfo::getShellVersion());
    g_setenv("PATH", oldPath.c_str(), TRUE);
    // The notification was started without waiting; let it arrive.
    gint64 until = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (server.sent.empty() && g_get_monotonic_time() < until)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    ASSERT_EQ(server.sent.size(), 1u);
    EXPECT_EQ(server.sent[0].summary, "ERROR!");
    EXPECT_EQ(server.sent[0].body, "Can't determine Shell Version. Some features won't work properly.");
    EXPECT_EQ(SystemInfo::shellVersionFull, "43.1");
}

// No server is created here, so nothing owns the notification name and send must report failure.
TEST(DesktopNotifications, NoServerIsAFailure) { EXPECT_FALSE(runUntilDone(Notifications::send("Info", "Done"))); }

// The start chooses its first page without waiting for GNOME Shell's
// version: a Shell that has not answered yet holds nothing up, and its
// answer still arrives.
TEST(StartUp, TheFirstPageComesBeforeTheShellAnswers) {
    // The start-up must pick its first page while the Shell probe is still waiting.
    const std::string home = g_get_home_dir();
    const std::string bin = home + "/slowshell", go = home + "/slowshell-go";
    g_mkdir_with_parents(bin.c_str(), 0755);
    // The script checks every 10 ms for the go file and prints a version only once it exists; the
    // unnamed stream closes at the end of the statement.
    std::ofstream(bin + "/gnome-shell") << "#!/bin/sh\nwhile [ ! -e '" << go
                                        << "' ]; do sleep 0.01; done\necho 'GNOME Shell 43.9'\n";
    g_chmod((bin + "/gnome-shell").c_str(), 0755);
    const std::string oldPath = g_getenv("PATH");
    // Put first on PATH, so this gnome-shell is the one the probe runs.
    g_setenv("PATH", (bin + ":" + oldPath).c_str(), TRUE);
    // Cleared so the final check can only see this probe's answer.
    SystemInfo::shellVersionFull.clear();
    MyAppState state;
    // initiateTheme ends while the script is still blocked, so the checks below see the state from
    // before the Shell's answer.
    runUntilDone(state.initiateTheme());
    EXPECT_FALSE(state.loading);
    EXPECT_EQ(state.home(), MyAppState::Home::Splash);
    EXPECT_TRUE(SystemInfo::shellVersionProbing());
    // Creating the go file lets the script print its version.
    std::ofstream(go) << "";
    // Waits for the probe to end before the version is compared.
    runUntilDone(SystemInfo::shellVersionKnown());
    g_setenv("PATH", oldPath.c_str(), TRUE);
    EXPECT_EQ(SystemInfo::shellVersionFull, "43.9");
}
