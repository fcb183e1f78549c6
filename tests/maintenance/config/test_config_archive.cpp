// SPDX-License-Identifier: GPL-3.0-or-later
// The config archive's descriptor and path rules, without a desktop.
#include "maintenance/config/ConfigArchive.hpp"

#include "platform/Cipher.hpp"
#include "support/RunUntilDone.hpp"
#include "support/TempHome.hpp"

#include <gtest/gtest.h>

using namespace torvia;
using nlohmann::ordered_json;

namespace {

// Builds a descriptor that has every key the checks know, with all five avail switches on, so each
// case below needs to change only one thing.
ordered_json fullDescriptor() {
    return ordered_json::parse(R"({"avail":{"theme":true,"icon":true,"exts":true,"kx+":true,"wal":true},
        "extsRUN":[],"exts":["a@b.c","d@e.f"],"walLight":"~/Pictures/a b.png","walDark":"/usr/share/backgrounds/x.jpg",
        "appdata":{"DONE":"TRUE","confData":{"theme":true}},"appliedGTK3":"Arc-Dark","appliedIcon":"Papirus",
        "appliedSHELL":""})");
}

// Encodes through the archive's own encoder, so the stored text is exactly what a real archive
// would hold.
std::string enc(const ordered_json& d) { return ConfigArchive::encodeDescriptor(d); }
// Encrypts arbitrary text with the descriptor key, for payloads that decrypt correctly but then
// fail the JSON or shape checks.
std::string encText(const std::string& text) { return Cipher::encryptText(text, ConfigArchive::descriptorKey); }

} // namespace

TEST(ConfigArchive, DescriptorRoundTripKeepsKeysAndOrder) {
    const ordered_json d = fullDescriptor();
    const std::string stored = enc(d);
    // The stored descriptor must be a single line; the folder check below writes it with a
    // trailing newline and still expects it to parse.
    EXPECT_EQ(stored.find('\n'), std::string::npos);
    auto back = ConfigArchive::decodeDescriptor(stored);
    EXPECT_EQ(back.object.dump(), d.dump());
    std::vector<std::string> keys;
    // ordered_json keeps insertion order, so this key list shows that decoding keeps the written
    // order rather than sorting it.
    for (const auto& [k, v] : back.object.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"avail", "extsRUN", "exts", "walLight", "walDark", "appdata",
                                              "appliedGTK3", "appliedIcon", "appliedSHELL"}));
    // toApply is expected to copy avail's switches in their order and then append "appData":false.
    EXPECT_EQ(back.toApply.dump(), R"({"theme":true,"icon":true,"exts":true,"kx+":true,"wal":true,"appData":false})");
    EXPECT_EQ(back.exts, (std::vector<std::string>{"a@b.c", "d@e.f"}));
    EXPECT_EQ(back.walLight, "~/Pictures/a b.png");
    EXPECT_EQ(back.appdata.dump(), R"({"DONE":"TRUE","confData":{"theme":true}})");
    EXPECT_TRUE(ConfigArchive::showable(back.avail));

    // A plaintext of whole blocks gains a whole block of padding.
    ordered_json sized = d;
    // Setting pad to "" first means its quotes and key are already counted, so the next line only
    // adds characters.
    sized["pad"] = "";
    const size_t plain = sized.dump().size();
    // Example: a 250-byte dump gets (16 - 250 % 16) % 16 = 6 x's, giving 256 bytes; a dump already
    // at a multiple of 16 gets none.
    sized["pad"] = std::string((16 - plain % 16) % 16, 'x');
    ASSERT_EQ(sized.dump().size() % 16, 0u);
    const std::string cipher = Cipher::base64Decode(enc(sized));
    // A 256-byte plaintext must give 272 bytes of cipher, so a full extra block of padding is
    // expected even when nothing needs filling.
    EXPECT_EQ(cipher.size(), sized.dump().size() + 16);
    EXPECT_EQ(ConfigArchive::decodeDescriptor(enc(sized)).object.dump(), sized.dump());
}

// Every way a descriptor can be unusable, and the ones that are accepted
// although the apply page cannot show them.
TEST(ConfigArchive, DescriptorCheckTable) {
    // Each case starts from the full descriptor and breaks only one key, so a rejection can be
    // traced to that key.
    auto without = [](const char* key) {
        ordered_json d = fullDescriptor();
        d.erase(key);
        return enc(d);
    };
    auto with = [](const char* key, ordered_json value) {
        ordered_json d = fullDescriptor();
        d[key] = std::move(value);
        return enc(d);
    };
    std::string goodCipher = Cipher::base64Decode(enc(fullDescriptor()));
    std::string badPad = goodCipher;
    // Changing the last cipher byte is expected to make the decoder reject the padding.
    badPad.back() ^= 0x5a;
    struct Case {
        const char* what;
        std::string stored;
        bool decodes;
        bool showable;
    };
    // A switch set with no icon entry still decodes, but showable must report false for it.
    const ordered_json noIcon = ordered_json::parse(R"({"theme":true,"exts":false,"kx+":true,"wal":true})");
    const std::vector<Case> cases = {
        {"whole", enc(fullDescriptor()), true, true},
        {"further keys", with("extra", {{"x", 1}}), true, true},
        {"avail without icon", with("avail", noIcon), true, false},
        {"exts off and no list",
         [] {
             // With the exts switch off, neither the exts list nor extsRUN is required.
             ordered_json d = fullDescriptor();
             d["avail"]["exts"] = false;
             d.erase("exts");
             d.erase("extsRUN");
             return enc(d);
         }(),
         true, true},
        {"exts items that are not texts", with("exts", {1, "a@b"}), true, true},
        {"wrong key", Cipher::encryptText(fullDescriptor().dump(), std::string(32, 'k')), false, false},
        {"not Base64", "not*base64!", false, false},
        {"not whole blocks", Cipher::base64Encode(goodCipher.substr(0, goodCipher.size() - 3)), false, false},
        {"bad padding", Cipher::base64Encode(badPad), false, false},
        {"not JSON", encText("{\"avail\":"), false, false},
        {"not an object", encText("[1,2]"), false, false},
        {"missing avail", without("avail"), false, false},
        {"avail not an object", with("avail", "all"), false, false},
        {"avail value not a switch", with("avail", {{"theme", "yes"}}), false, false},
        {"walLight not a text", with("walLight", 3), false, false},
        {"walDark missing", without("walDark"), false, false},
        {"appdata not an object", with("appdata", ordered_json::array()), false, false},
        {"appliedGTK3 missing", without("appliedGTK3"), false, false},
        {"appliedSHELL not a text", with("appliedSHELL", nullptr), false, false},
        {"appliedIcon missing", without("appliedIcon"), false, false},
        {"exts on, list missing", without("exts"), false, false},
        {"exts on, not a list", with("exts", "a@b"), false, false},
    };
    // SCOPED_TRACE tags any failure with the case name, because the cases share a single loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.decodes) {
            // Every rejection has to come out as ConfigCorrupt, whether it comes from Base64,
            // decryption, JSON parsing or a shape check.
            EXPECT_THROW(ConfigArchive::decodeDescriptor(c.stored), ConfigCorrupt);
            continue;
        }
        auto d = ConfigArchive::decodeDescriptor(c.stored);
        EXPECT_EQ(ConfigArchive::showable(d.avail), c.showable);
    }
    // Non-text exts items are accepted and turned into text, so the number 1 becomes "1".
    EXPECT_EQ(ConfigArchive::decodeDescriptor(with("exts", {1, "a@b"})).exts, (std::vector<std::string>{"1", "a@b"}));
}

TEST(ConfigArchive, ChecksTheUnpackedFolder) {
    test::TempHome home;
    const std::string work = ConfigArchive::workDir(home.path());
    // An empty work folder is rejected, and so is one holding only an unrelated file; only
    // config.torvia counts.
    EXPECT_THROW(runUntilDone(ConfigArchive::checkConfigValid(work)), ConfigCorrupt);
    home.write(".RuoData/Torvia/bckup/other", "");
    EXPECT_THROW(runUntilDone(ConfigArchive::checkConfigValid(work)), ConfigCorrupt);
    home.write(".RuoData/Torvia/bckup/config.torvia", enc(fullDescriptor()) + "\n");
    // This only passes if workDir of the home resolves to the .RuoData/Torvia/bckup folder the
    // test writes into.
    EXPECT_EQ(runUntilDone(ConfigArchive::checkConfigValid(work)).appliedGTK3, "Arc-Dark");
}

TEST(ConfigArchive, HomePathsAndWallpaperFolders) {
    const std::string home = "/home/ann";
    struct Tilde {
        const char* path;
        const char* stored;
    };
    // Only home followed by a slash is replaced by "~": "/home/annex" shares the text prefix but
    // not a path component, and the bare home path is left as it is.
    for (const Tilde& t : std::vector<Tilde>{{"/home/ann/Pictures/a.png", "~/Pictures/a.png"},
                                             {"/home/annex/a.png", "/home/annex/a.png"},
                                             {"/srv/home/ann/a.png", "/srv/home/ann/a.png"},
                                             {"/home/ann", "/home/ann"},
                                             {"/usr/share/backgrounds/x.jpg", "/usr/share/backgrounds/x.jpg"}}) {
        SCOPED_TRACE(t.path);
        EXPECT_EQ(ConfigArchive::homeToTilde(t.path, home), t.stored);
    }
    // Only a leading "~/" is expanded; a tilde later in the path and the "~name" form are kept as
    // written.
    EXPECT_EQ(ConfigArchive::tildeToHome("~/Pictures/a~b.png", "/home/bob"), "/home/bob/Pictures/a~b.png");
    EXPECT_EQ(ConfigArchive::tildeToHome("/srv/~/a.png", "/home/bob"), "/srv/~/a.png");
    EXPECT_EQ(ConfigArchive::tildeToHome("~bob/a.png", "/home/bob"), "~bob/a.png");

    struct Folder {
        const char* picture;
        const char* folder; // nullptr: refused
    };
    // Paths are normalised ("." and "//" collapse) and must lie under the home folder; any hidden
    // component or ".." escape is refused, except the .local/share/backgrounds folder.
    for (const Folder& f : std::vector<Folder>{
             {"/home/ann/Pictures/Walls/a b.png", "/home/ann/Pictures/Walls"},
             {"/home/ann/./Pictures//a.png", "/home/ann/Pictures"},
             {"/home/ann/a.png", "/home/ann"},
             {"/home/ann/.local/share/backgrounds/a.png", "/home/ann/.local/share/backgrounds"},
             {"/home/ann/.config/autostart/a.png", nullptr},
             {"/home/ann/Pictures/../.config/a.png", nullptr},
             {"/home/ann/Pictures/.hidden/a.png", nullptr},
             {"/home/ann/Pictures/.bashrc", nullptr},
             {"/usr/share/backgrounds/a.png", nullptr},
             {"/home/annex/a.png", nullptr},
             {"Pictures/a.png", nullptr},
             {"", nullptr},
         }) {
        SCOPED_TRACE(f.picture);
        auto got = ConfigArchive::wallpaperFolder(f.picture, home);
        if (f.folder) {
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, f.folder);
        } else {
            // gtest streams the message only when the check fails, so *got is dereferenced only
            // when got holds a folder.
            EXPECT_FALSE(got) << *got;
        }
    }
    EXPECT_TRUE(ConfigArchive::isPictureName("a.jpeg"));
    EXPECT_TRUE(ConfigArchive::isPictureName("a b.svg"));
    // Extensions must be lowercase, and a name that is only an extension such as ".png" is not a
    // picture.
    EXPECT_FALSE(ConfigArchive::isPictureName("a.PNG"));
    EXPECT_FALSE(ConfigArchive::isPictureName(".png"));
    EXPECT_FALSE(ConfigArchive::isPictureName("a.desktop"));
}
