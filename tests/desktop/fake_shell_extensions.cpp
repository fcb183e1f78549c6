// SPDX-License-Identifier: GPL-3.0-or-later
/* A stand-in for GNOME Shell's extension interface on a private session bus:
 * owns org.gnome.Shell, serves org.gnome.Shell.Extensions at /org/gnome/Shell.
 *
 *   fake-shell-extensions ANSWER RECORD [UUID...]
 *
 * Also owns org.gnome.Shell.Extensions (what gnome-extensions talks to).
 * InstallRemoteExtension(s) appends its argument and a line break to the file
 * RECORD and replies ANSWER ("successful", "cancelled"; "error" fails the
 * call with a D-Bus error); ListExtensions
 * reports the given UUIDs as enabled user extensions. Prints "ready" once the
 * name is owned. */
#include <gio/gio.h>

#include <stdio.h>
#include <string.h>

// Describes the one interface served at both object paths; it is parsed in on_bus.
static const char* introspection = "<node>"
                                   "  <interface name='org.gnome.Shell.Extensions'>"
                                   "    <method name='InstallRemoteExtension'>"
                                   "      <arg type='s' name='uuid' direction='in'/>"
                                   "      <arg type='s' name='result' direction='out'/>"
                                   "    </method>"
                                   "    <method name='ListExtensions'>"
                                   "      <arg type='a{sa{sv}}' name='extensions' direction='out'/>"
                                   "    </method>"
                                   "    <property name='ShellVersion' type='s' access='read'/>"
                                   "    <property name='UserExtensionsEnabled' type='b' access='read'/>"
                                   "  </interface>"
                                   "</node>";

// Set once in main from the command line; installed points into argv itself, which lives as long
// as the process.
static const char* answer;
static const char* record;
static char** installed;
static int installedCount;

// Dispatches on the method name alone; object path and interface are ignored, so both registered
// paths behave alike.
static void on_call(GDBusConnection* conn, const char* sender, const char* path, const char* iface, const char* method,
                    GVariant* params, GDBusMethodInvocation* inv, gpointer data) {
    (void)conn;
    (void)sender;
    (void)path;
    (void)iface;
    (void)data;
    if (strcmp(method, "InstallRemoteExtension") == 0) {
        const char* uuid = NULL;
        // "&s" borrows the string inside params rather than copying it, which is enough because it
        // is used only before this call returns.
        g_variant_get(params, "(&s)", &uuid);
        // The file is opened for appending, so each call adds one line and a test can count calls;
        // if it cannot be opened the reply is still sent.
        FILE* f = fopen(record, "a");
        if (f) {
            fprintf(f, "%s\n", uuid);
            fclose(f);
        }
        // Only the exact answer "error" turns into a D-Bus error; any other answer is returned
        // unchanged as the single string result.
        if (strcmp(answer, "error") == 0)
            g_dbus_method_invocation_return_error(inv, G_IO_ERROR, G_IO_ERROR_FAILED, "Download of %s failed", uuid);
        else g_dbus_method_invocation_return_value(inv, g_variant_new("(s)", answer));
        return;
    }
    if (strcmp(method, "ListExtensions") == 0) {
        GVariantBuilder all;
        // Builds a dictionary keyed by UUID; in each entry only "uuid" and "name" vary (both are
        // that UUID), and every other field is fixed.
        g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
        for (int i = 0; i < installedCount; i++) {
            GVariantBuilder one;
            g_variant_builder_init(&one, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&one, "{sv}", "uuid", g_variant_new_string(installed[i]));
            g_variant_builder_add(&one, "{sv}", "name", g_variant_new_string(installed[i]));
            g_variant_builder_add(&one, "{sv}", "description", g_variant_new_string("stand-in"));
            g_variant_builder_add(&one, "{sv}", "type", g_variant_new_double(2));
            g_variant_builder_add(&one, "{sv}", "state", g_variant_new_double(1));
            g_variant_builder_add(&one, "{sv}", "enabled", g_variant_new_boolean(TRUE));
            g_variant_builder_add(&one, "{sv}", "path", g_variant_new_string("/nonexistent"));
            g_variant_builder_add(&one, "{sv}", "hasPrefs", g_variant_new_boolean(FALSE));
            g_variant_builder_add(&one, "{sv}", "hasUpdate", g_variant_new_boolean(FALSE));
            g_variant_builder_add(&one, "{sv}", "canChange", g_variant_new_boolean(TRUE));
            g_variant_builder_add(&all, "{sa{sv}}", installed[i], &one);
        }
        // The outer builder is ended inside g_variant_new, so it needs no separate clear.
        g_dbus_method_invocation_return_value(inv, g_variant_new("(a{sa{sv}})", &all));
        return;
    }
    // Any other method, including one called by a client newer than this table, gets an
    // UnknownMethod error.
    g_dbus_method_invocation_return_error(inv, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "No method %s", method);
}

static GVariant* on_get(GDBusConnection* conn, const char* sender, const char* path, const char* iface,
                        const char* prop, GError** error, gpointer data) {
    (void)conn;
    (void)sender;
    (void)path;
    (void)iface;
    (void)error;
    (void)data;
    // The version string is fixed; any other property, and the only other declared one is
    // UserExtensionsEnabled, reads as TRUE.
    if (strcmp(prop, "ShellVersion") == 0) return g_variant_new_string("43.9");
    return g_variant_new_boolean(TRUE);
}

// No set handler is given because both properties are declared read-only.
static const GDBusInterfaceVTable vtable = {on_call, on_get, NULL, {0}};

// Counts bus names acquired; two are requested in main.
static int owned;

static void on_acquired(GDBusConnection* conn, const char* name, gpointer data) {
    (void)conn;
    (void)name;
    (void)data;
    // "ready" is printed only on the second acquisition, so a reader of the first line knows both
    // names are owned before it calls either.
    if (++owned < 2) return;
    printf("ready\n");
    fflush(stdout);
}

static void on_lost(GDBusConnection* conn, const char* name, gpointer loop) {
    (void)conn;
    fprintf(stderr, "lost the name %s\n", name);
    // Losing either name, or never getting the bus, ends the loop, and main then returns 1.
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

// Only the first own-name call passes this handler; both calls use the same shared session
// connection, and objects registered on a connection answer under every name it owns.
static void on_bus(GDBusConnection* conn, const char* name, gpointer data) {
    (void)name;
    (void)data;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(introspection, NULL);
    /* GNOME Shell serves the interface at /org/gnome/Shell; its companion
     * service org.gnome.Shell.Extensions, which gnome-extensions talks to,
     * at /org/gnome/Shell/Extensions. */
    g_dbus_connection_register_object(conn, "/org/gnome/Shell", info->interfaces[0], &vtable, NULL, NULL, NULL);
    g_dbus_connection_register_object(conn, "/org/gnome/Shell/Extensions", info->interfaces[0], &vtable, NULL, NULL,
                                      NULL);
    // Registration holds its own reference to the interface info, so the parsed node can be
    // released here.
    g_dbus_node_info_unref(info);
}

int main(int argc, char** argv) {
    // Exit status 2 means the arguments were too few; ANSWER and RECORD are both required.
    if (argc < 3) {
        fprintf(stderr, "usage: %s ANSWER RECORD [UUID...]\n", argv[0]);
        return 2;
    }
    answer = argv[1];
    record = argv[2];
    installed = argv + 3;
    installedCount = argc - 3;
    GMainLoop* loop = g_main_loop_new(NULL, FALSE);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.gnome.Shell", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_acquired, on_lost,
                   loop, NULL);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.gnome.Shell.Extensions", G_BUS_NAME_OWNER_FLAGS_NONE, NULL, on_acquired,
                   on_lost, loop, NULL);
    // Runs until a name is lost; in tests the process is normally killed instead by FakeShell's
    // destructor.
    g_main_loop_run(loop);
    // Reaching this line means the loop quit because a name was lost, so the status is 1.
    return 1;
}
