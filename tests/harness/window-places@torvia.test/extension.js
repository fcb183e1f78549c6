// SPDX-License-Identifier: GPL-3.0-or-later
// A Shell extension of the test harness only (in-shell-session.sh
// --window-places loads it): tells the accessibility driver where the Shell
// shows each window, popups among them. GTK gives a control's place only
// inside its window, and a control in a popover as if the popover lay at
// its button; the popup's place on the screen is the Shell's to tell.
//
//   gdbus call --session --dest org.gnome.Shell \
//       --object-path /io/github/torvia/WindowPlaces \
//       --method io.github.torvia.WindowPlaces.Windows
//
// answers a JSON list, one object a window actor: its window's type (a
// Meta.WindowType name), title, process id, frame and buffer rectangles
// ([x, y, width, height] on the screen), and whether its actor is shown
// at full size and opacity (the Shell animates a popup that opens).
/* exported init */
const {Gio, Meta} = imports.gi;

const IFACE = `<node>
  <interface name="io.github.torvia.WindowPlaces">
    <method name="Windows">
      <arg type="s" direction="out" name="windows"/>
    </method>
  </interface>
</node>`;

function typeName(type) {
    return Object.keys(Meta.WindowType).find(k => Meta.WindowType[k] === type) ?? `${type}`;
}

function rect(r) {
    return [r.x, r.y, r.width, r.height];
}

class WindowPlaces {
    enable() {
        this._impl = Gio.DBusExportedObject.wrapJSObject(IFACE, this);
        this._impl.export(Gio.DBus.session, '/io/github/torvia/WindowPlaces');
    }

    disable() {
        this._impl.unexport();
        this._impl = null;
    }

    Windows() {
        return JSON.stringify(global.get_window_actors().map(actor => {
            const w = actor.get_meta_window();
            return {
                type: typeName(w.get_window_type()),
                title: w.get_title() ?? '',
                pid: w.get_pid(),
                frame: rect(w.get_frame_rect()),
                buffer: rect(w.get_buffer_rect()),
                actor: [actor.x, actor.y, actor.width, actor.height],
                settled: actor.is_mapped() && actor.opacity === 255 &&
                    actor.scale_x === 1 && actor.scale_y === 1 &&
                    actor.translation_x === 0 && actor.translation_y === 0,
            };
        }));
    }
}

function init() {
    return new WindowPlaces();
}
