// A small LV2 host with a window of its own, for what only a host that shows the plug-in's X11 UI
// can see: the plug-in loaded through lilv, its UI binary opened and embedded in an X window the
// host made, the UI's event loop driven through its idle interface, as Ardour 7.3 does through
// suil 0.10.18's X11-in-GTK2 wrapper.
//
//   sombrix2_lv2_ui_host editor-size [--start-ratio R | --no-settings] [--cycles N] [--ui-scale S] URI
//   sombrix2_lv2_ui_host editor-grip [--start-ratio R] [--ui-scale S] URI
//   sombrix2_lv2_ui_host knob-drag [--no-touch] [--screenshot FILE] URI
//   sombrix2_lv2_ui_host one-setting --state FILE URI
//
// editor-size  opens and closes the editor N times (50 by default) in one window that the host
//              sizes as that wrapper does, starting from a stored size ratio R or from no
//              settings file; fails if an opening asks for another size than the first, or if
//              the stored ratio changed.
// editor-grip  drags the editor's resize grip smaller; fails unless the stored ratio follows and
//              the next opening asks for the size the grip left.
// knob-drag    drags the low band's gain knob with XTest; fails unless the host heard of it
//              through write_function on the knob's control port (and through ui:touch around
//              it, unless --no-touch), and the instance holds the value the host wrote.
// one-setting  restores states (FILE, one a host saved from 1.1.0; one saved from this version;
//              one saved where the host's ports disagreed with the state; a factory preset) in
//              each host's order, with the editor opened before, after or never; fails unless the
//              instance then holds and plays the saved settings, the host's controls show them
//              once the editor has been open, and the instance plays them again once the host has
//              saved the session and reopened it; and unless a host's move made between a restore
//              and the UI's next turn is both what the host shows and what plays.
//
// The editor keeps its size in a settings file that JUCE puts in /var/.Sombrix2 when that is
// writable, as it is for root, and in ~/.Sombrix2 otherwise. Run as root, the host gives itself a
// private mount namespace with a folder of HOME over /var/.Sombrix2, so that no run touches the
// machine's file.
#include "../UridTable.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int32_t blockSize = 512;
constexpr size_t atomCapacity = 8192;
constexpr auto idlePeriod = std::chrono::milliseconds (10); // Ardour's is 33 ms, suil's default

// The editor's faceplate, as source/PluginEditor.cpp lays it out: an 1100 x 550 canvas scaled
// uniformly, centred in the window; the low band's gain knob in its place on the canvas.
constexpr int canvasWidth = 1100;
constexpr int canvasHeight = 550;
constexpr double lowGainKnobCentreX = 401 + 108 / 2.0;
constexpr double lowGainKnobCentreY = 266 + 108 / 2.0;
constexpr const char* lowGainSymbol = "knob5";
// The ratio the editor opens at when nothing is stored (EditorSettings::defaultSizeRatio).
constexpr double editorDefaultRatio = 0.75;

int failures = 0;

void fail (const std::string& message)
{
    std::fprintf (stderr, "FAIL: %s\n", message.c_str());
    ++failures;
}

[[noreturn]] void stop (const std::string& message)
{
    std::fprintf (stderr, "sombrix2_lv2_ui_host: %s\n", message.c_str());
    std::exit (2);
}

// A host's toolkit keeps going on an X error (GTK only counts them); Xlib's own handler would end
// the process. The JUCE window code installs its handler over this one while a UI is open, and
// puts this one back when the last UI closes.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

using uridtable::map;

//==================================================================================================
// Where the editor's settings live, kept private to this run.
std::string settingsFile;
std::optional<std::string> machineFileBefore; // only when the machine's own file had to be used

std::optional<std::string> readFile (const std::string& path)
{
    std::ifstream in (path);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void placeSettingsFile()
{
    const char* home = std::getenv ("HOME");
    if (home == nullptr || *home == 0)
        stop ("HOME is not set");

    const std::string commonFolder = "/var/.Sombrix2";
    if (access ("/var", W_OK) != 0)
    {
        settingsFile = std::string (home) + "/.Sombrix2/Sombrix2.settings";
        return;
    }

    settingsFile = commonFolder + "/Sombrix2.settings";
    const auto privateFolder = std::string (home) + "/var-Sombrix2";
    mkdir (home, 0755);
    mkdir (privateFolder.c_str(), 0755);
    mkdir (commonFolder.c_str(), 0755);
    if (unshare (CLONE_NEWNS) == 0 && mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount (privateFolder.c_str(), commonFolder.c_str(), nullptr, MS_BIND, nullptr) == 0)
        return;

    // No namespace to be had: the machine's file is used and put back as it was at the end.
    std::fprintf (stderr, "note: using %s itself; it is restored at exit\n", settingsFile.c_str());
    machineFileBefore = readFile (settingsFile).value_or ("");
    std::atexit (
        []
        {
            if (machineFileBefore->empty())
                std::remove (settingsFile.c_str());
            else
                std::ofstream (settingsFile) << *machineFileBefore;
        });
}

void writeStoredRatio (std::optional<double> ratio)
{
    if (!ratio)
    {
        std::remove (settingsFile.c_str());
        return;
    }
    mkdir (settingsFile.substr (0, settingsFile.rfind ('/')).c_str(), 0755);
    std::ofstream (settingsFile) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                 << "  <VALUE name=\"sizeRatio\" val=\"" << *ratio << "\"/>\n</PROPERTIES>\n";
}

std::optional<double> readStoredRatio()
{
    const auto text = readFile (settingsFile);
    if (!text)
        return std::nullopt;
    const std::string key = "name=\"sizeRatio\" val=\"";
    const auto at = text->find (key);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtod (text->c_str() + at + key.size(), nullptr);
}

std::string describe (std::optional<double> ratio)
{
    return ratio ? std::to_string (*ratio) : std::string ("none");
}

//==================================================================================================
// The plug-in's state as JUCE's LV2 wrapper stores it: one string, a MemoryBlock in JUCE's own
// base64, holding the parameter ValueTree in its binary form. Only what finds a parameter's value
// is read.
std::vector<uint8_t> decodeJuceBase64 (const std::string& text)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    if (dot == std::string::npos)
        return {};
    std::vector<uint8_t> bytes ((size_t) std::strtoul (text.c_str(), nullptr, 10), 0);
    size_t bit = 0;
    for (auto c : text.substr (dot + 1))
    {
        const auto value = alphabet.find (c);
        if (value == std::string::npos)
            continue;
        for (size_t i = 0; i < 6; ++i, ++bit)
            if ((value >> i & 1) != 0 && bit / 8 < bytes.size())
                bytes[bit / 8] = (uint8_t) (bytes[bit / 8] | 1 << (bit % 8));
    }
    return bytes;
}

struct TreeReader
{
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool broken = false;

    std::string string()
    {
        std::string text;
        while (at < bytes.size() && bytes[at] != 0)
            text += (char) bytes[at++];
        broken = broken || at >= bytes.size();
        ++at;
        return text;
    }

    int64_t compressedInt()
    {
        if (at >= bytes.size())
            return broken = true, 0;
        const auto head = bytes[at++];
        const auto count = (size_t) (head & 0x7f);
        if (count > 8 || at + count > bytes.size())
            return broken = true, 0;
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i)
            value |= (uint64_t) bytes[at++] << (8 * i);
        return (head & 0x80) != 0 ? -(int64_t) value : (int64_t) value;
    }

    // A var: its length, a type marker, its bytes. Doubles, ints and strings are read.
    std::optional<double> number (std::string* text)
    {
        const auto length = compressedInt();
        if (length < 0 || at + (size_t) length > bytes.size())
            return broken = true, std::nullopt;
        const auto start = at;
        at += (size_t) length;
        if (length == 9 && bytes[start] == 4)
        {
            double value;
            std::memcpy (&value, &bytes[start + 1], sizeof value);
            return value;
        }
        if (length == 5 && bytes[start] == 1)
        {
            int32_t value;
            std::memcpy (&value, &bytes[start + 1], sizeof value);
            return value;
        }
        if (length > 1 && bytes[start] == 5 && text != nullptr)
            *text = std::string ((const char*) &bytes[start + 1]);
        return std::nullopt;
    }

    // Walks a tree, noting each child's "value" under its "id". The parameters come first; the
    // other A/B slot's copy of them, appended after, is not what the instance plays.
    void tree (std::map<std::string, double>& values, int depth = 0)
    {
        if (depth > 16)
            return void (broken = true);
        string();
        std::string id;
        std::optional<double> value;
        for (auto properties = compressedInt(); properties > 0 && !broken; --properties)
        {
            const auto name = string();
            std::string text;
            const auto number = this->number (&text);
            if (name == "id")
                id = text;
            else if (name == "value")
                value = number;
        }
        if (!id.empty() && value)
            values.emplace (id, *value);
        for (auto children = compressedInt(); children > 0 && !broken; --children)
            tree (values, depth + 1);
    }
};

//==================================================================================================
// The plug-in, instantiated and connected as LilvRun.cpp does, with a block run on demand.
struct AtomBuffer
{
    std::vector<uint64_t> storage = std::vector<uint64_t> (atomCapacity / sizeof (uint64_t));
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
};

struct PlugIn
{
    LV2_URID_Map uridMap{ nullptr, map };
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{ LV2_URID__map, &uridMap };
    LV2_Feature optionsFeature{ LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::vector<float> controls, defaults, minima, maxima;
    std::vector<std::vector<float>> audio;
    std::vector<size_t> audioInputs, audioOutputs;
    std::vector<AtomBuffer> atoms;
    std::vector<uint32_t> atomInputs, atomOutputs, controlInputs;

    // Ardour keeps its own copy of the input control ports, which it restores into and the UI
    // writes to, and hands the whole copy to the plug-in's ports at each block.
    bool portsFromCopy = false;
    std::vector<float> hostCopy;

    // The port values a host sets: Ardour's copy, or the ports themselves.
    std::vector<float>& hostPorts() { return portsFromCopy ? hostCopy : controls; }

    // Samples of the test signal played so far.
    int64_t played = 0;

    explicit PlugIn (const char* uriText)
    {
        lilv_world_load_all (world);
        LilvNode* uri = lilv_new_uri (world, uriText);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            stop (std::string ("no plug-in ") + uriText + " in LV2_PATH");

        const auto intType = map (nullptr, LV2_ATOM__Int);
        const auto option = [] (const char* key, uint32_t size, LV2_URID type, const void* value)
        { return LV2_Options_Option{ LV2_OPTIONS_INSTANCE, 0, map (nullptr, key), size, type, value }; };
        static const int32_t minimumBlock = 1;
        options = { option (LV2_BUF_SIZE__minBlockLength, sizeof (int32_t), intType, &minimumBlock),
                    option (LV2_BUF_SIZE__maxBlockLength, sizeof (int32_t), intType, &blockSize),
                    option (LV2_BUF_SIZE__nominalBlockLength, sizeof (int32_t), intType, &blockSize),
                    option (LV2_PARAMETERS__sampleRate, sizeof (float), map (nullptr, LV2_ATOM__Float), &sampleRate),
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        optionsFeature.data = options.data();
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            stop ("lilv could not instantiate the plug-in");

        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

        const auto ports = lilv_plugin_get_num_ports (plugin);
        controls.assign (ports, 0.0f);
        defaults.assign (ports, 0.0f);
        minima.assign (ports, 0.0f);
        maxima.assign (ports, 0.0f);
        lilv_plugin_get_port_ranges_float (plugin, minima.data(), maxima.data(), defaults.data());
        audio.reserve (ports);
        atoms.resize (ports);
        for (uint32_t index = 0; index < ports; ++index)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
            const bool input = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                (input ? audioInputs : audioOutputs).push_back (audio.size());
                audio.emplace_back ((size_t) blockSize, 0.0f);
                lilv_instance_connect_port (instance, index, audio.back().data());
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                controls[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
                lilv_instance_connect_port (instance, index, &controls[index]);
                if (input)
                    controlInputs.push_back (index);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                (input ? atomInputs : atomOutputs).push_back (index);
                lilv_instance_connect_port (instance, index, atoms[index].sequence());
            }
            else
                stop ("port " + std::to_string (index) + " is of a kind this host does not know");
        }
        for (auto* node : { audioClass, controlClass, atomClass, inputClass })
            lilv_node_free (node);

        hostCopy = controls;
        lilv_instance_activate (instance);
        run();
    }

    ~PlugIn()
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        lilv_world_free (world);
    }

    // One block of silence with the control ports as they stand, as the host's audio thread would.
    void run()
    {
        for (auto& channel : audio)
            std::fill (channel.begin(), channel.end(), 0.0f);
        runAsIs();
    }

    // Blocks of a test signal, tones across the bands and a little noise, the same for every
    // instance from its first call on: the output, the channels one after the other a block.
    std::vector<float> play (int blocks)
    {
        std::vector<float> output;
        for (int block = 0; block < blocks; ++block)
        {
            for (int i = 0; i < blockSize; ++i, ++played)
            {
                const auto t = (double) played / sampleRate;
                auto noise = (uint32_t) played * 1664525u + 1013904223u;
                noise ^= noise >> 13;
                const auto sample = 0.15 * std::sin (2.0 * M_PI * 60.0 * t) + 0.15 * std::sin (2.0 * M_PI * 440.0 * t) +
                                    0.1 * std::sin (2.0 * M_PI * 3100.0 * t) +
                                    0.1 * std::sin (2.0 * M_PI * 11000.0 * t) +
                                    0.02 * ((double) (noise & 0xffff) / 32768.0 - 1.0);
                for (const auto channel : audioInputs)
                    audio[channel][(size_t) i] = (float) sample;
            }
            runAsIs();
            for (const auto channel : audioOutputs)
                output.insert (output.end(), audio[channel].begin(), audio[channel].end());
        }
        return output;
    }

    void runAsIs()
    {
        if (portsFromCopy)
            for (const auto index : controlInputs)
                controls[index] = hostCopy[index];
        const auto sequenceType = map (nullptr, LV2_ATOM__Sequence);
        for (const auto index : atomInputs)
        {
            atoms[index].sequence()->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
            atoms[index].sequence()->body = { 0, 0 };
        }
        for (const auto index : atomOutputs)
            atoms[index].sequence()->atom = { (uint32_t) (atomCapacity - sizeof (LV2_Atom)),
                                              map (nullptr, LV2_ATOM__Chunk) };
        lilv_instance_run (instance, (uint32_t) blockSize);
    }

    std::optional<uint32_t> portIndex (const char* symbol) const
    {
        LilvNode* node = lilv_new_string (world, symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, node);
        lilv_node_free (node);
        if (port == nullptr)
            return std::nullopt;
        return lilv_port_get_index (plugin, port);
    }

    // The parameters' values as the plug-in saves them through its state interface.
    std::map<std::string, double> savedParameters() const
    {
        const auto* state =
            static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (state == nullptr)
            stop ("the plug-in has no state interface");
        std::string text;
        const auto store =
            [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
        {
            if (key == map (nullptr, "https://harrowdale.audio/plugins/sombrix2:StateString") &&
                type == map (nullptr, LV2_ATOM__String) && size > 0)
                *static_cast<std::string*> (handle) = std::string (static_cast<const char*> (value), size - 1);
            return (LV2_State_Status) LV2_STATE_SUCCESS;
        };
        const LV2_Feature* features[] = { &mapFeature, nullptr };
        state->save (lilv_instance_get_handle (instance), store, &text, LV2_STATE_IS_POD, features);

        const auto bytes = decodeJuceBase64 (text);
        TreeReader reader{ bytes };
        std::map<std::string, double> values;
        reader.tree (values);
        if (reader.broken || values.empty())
            stop ("the plug-in's saved state could not be read");
        return values;
    }
};

//==================================================================================================
// What the UI told the host, in order.
struct UiCall
{
    enum Kind
    {
        write,
        touchStart,
        touchEnd
    } kind;
    uint32_t port;
    uint32_t size = 0;
    uint32_t protocol = 0;
    float value = 0.0f;
};

struct Controller
{
    PlugIn& plugIn;
    std::vector<UiCall> calls;
    // While the UI instantiates: Ardour finds a port's control only once suil_instance_new has
    // returned (LV2PluginUI::lv2ui_instantiate), and drops a write made before.
    bool instantiating = false;

    // Ardour sets the port's control from the value written, which the next block reads.
    static void
    writeFunction (LV2UI_Controller handle, uint32_t port, uint32_t size, uint32_t protocol, const void* data)
    {
        auto& self = *static_cast<Controller*> (handle);
        if (self.instantiating)
            return;
        UiCall call{ UiCall::write, port, size, protocol };
        if (protocol == 0 && size == sizeof (float) && data != nullptr)
            std::memcpy (&call.value, data, sizeof (float));
        self.calls.push_back (call);
        if (protocol == 0 && size == sizeof (float) && port < self.plugIn.controls.size())
            self.plugIn.hostPorts()[port] = call.value;
    }

    static void touch (LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
    {
        static_cast<Controller*> (handle)->calls.push_back ({ grabbed ? UiCall::touchStart : UiCall::touchEnd, port });
    }
};

//==================================================================================================
// The UI binary, opened once: the plug-in's own library, already loaded by lilv.
struct UiBinary
{
    const LV2UI_Descriptor* descriptor = nullptr;
    std::string bundlePath;
    std::string uri;

    explicit UiBinary (const PlugIn& plugIn)
    {
        LilvUIs* uis = lilv_plugin_get_uis (plugIn.plugin);
        LilvNode* x11Class = lilv_new_uri (plugIn.world, LV2_UI__X11UI);
        const LilvUI* found = nullptr;
        LILV_FOREACH (uis, i, uis)
        if (lilv_ui_is_a (lilv_uis_get (uis, i), x11Class))
            found = lilv_uis_get (uis, i);
        lilv_node_free (x11Class);
        if (found == nullptr)
            stop ("the plug-in declares no X11 UI");

        uri = lilv_node_as_uri (lilv_ui_get_uri (found));
        char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (found)), nullptr);
        char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (found)), nullptr);
        bundlePath = bundle;
        void* library = dlopen (binary, RTLD_NOW);
        lilv_free (binary);
        lilv_free (bundle);
        lilv_uis_free (uis);
        if (library == nullptr)
            stop (std::string ("cannot open the UI binary: ") + dlerror());

        const auto entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
        if (entry == nullptr)
            stop ("the UI binary has no lv2ui_descriptor");
        for (uint32_t index = 0; (descriptor = entry (index)) != nullptr; ++index)
            if (uri == descriptor->URI)
                break;
        if (descriptor == nullptr)
            stop ("the UI binary does not describe " + uri);
    }
};

//==================================================================================================
// Ardour 7.3's plug-in window around an X11 UI, as suil 0.10.18's x11_in_gtk2.c sizes it:
//
//   - the UI's parent is a GtkPlug's window inside a GtkSocket; GTK gives the plug the socket's
//     allocation;
//   - ui:resize from the UI only records the size (custom_size), marks the window manager hints
//     to be read again and queues a GTK resize; the UI's own ui:resize extension is never called;
//   - the socket requests custom_size, else the UI window's base size (its size when wrapped, if
//     it sets no PBaseSize), else its PMinSize; once mapped, a UI with a PMinSize has its socket's
//     width-request and height-request set to that minimum, which in GTK2 replaces the request;
//   - on the socket's size-allocate, once it is realized, mapped and visible, the allocation is
//     clamped to the UI window's PMinSize and PMaxSize, given to the UI window with
//     XResizeWindow, and the UI window is centred in the allocation with XMoveWindow;
//   - Ardour's window is not resizable when the UI lists ui:noUserResize as an optional feature
//     (LV2Plugin::ui_is_resizable), so GTK2 holds it at its request: the socket's request below
//     Ardour's row of buttons. The window is kept and only hidden when the editor closes;
//     reopening instantiates a new UI in a new socket.
//
// Ardour 7.3 itself, with its X calls logged, under Xvfb with and without a window manager, sized
// the editor's window with the same calls and sizes, at 100% and at 125% GUI scale.
struct Point
{
    int x = 0, y = 0;
};

struct Size
{
    int width = 0, height = 0;
    bool operator== (const Size& other) const { return width == other.width && height == other.height; }
    bool operator!= (const Size& other) const { return !(*this == other); }
    std::string text() const { return std::to_string (width) + "x" + std::to_string (height); }
};

class ArdourPluginWindow
{
public:
    ArdourPluginWindow (Display* displayToUse, Size buttonRowToUse)
        : display (displayToUse)
        , buttonRow (buttonRowToUse)
    {
        const auto screen = DefaultScreen (display);
        toplevel = XCreateSimpleWindow (
            display, RootWindow (display, screen), 0, 0, 200, 200, 0, 0, BlackPixel (display, screen));
        XStoreName (display, toplevel, "Sombrix2 (LV2 UI host)");
    }

    ~ArdourPluginWindow() { XDestroyWindow (display, toplevel); }

    // Ardour offers its GUI scale (Preferences > Appearance, 100% by default) as ui:scaleFactor.
    float scaleFactor = 1.0f;

    // One opening: a new plug, the UI instantiated in it, wrapped, shown.
    void open (const UiBinary& binary, PlugIn& plugIn, Controller& controller, bool offerTouch)
    {
        hints = {};
        queryHints = true;
        mapped = false;
        resizeQueued = false;
        asked.clear();

        // gtk_plug_get_id realizes the plug as a toplevel of GTK's default 200 x 200; the socket
        // takes it in when realized.
        plug = XCreateSimpleWindow (display, toplevel, 0, buttonRow.height, 200, 200, 0, 0, 0);
        XSync (display, False);

        // The UI may keep any feature's data for as long as it lives, as JUCE's wrapper keeps
        // ui:resize's and ui:touch's: all of it belongs to the window, not to this call.
        resize = { this, requestSize };
        touch = { &controller, Controller::touch };
        const auto floatType = map (nullptr, LV2_ATOM__Float);
        uiOptions = {
            LV2_Options_Option{
                LV2_OPTIONS_INSTANCE, 0, map (nullptr, LV2_UI__scaleFactor), sizeof (float), floatType, &scaleFactor },
            LV2_Options_Option{ LV2_OPTIONS_INSTANCE,
                                0,
                                map (nullptr, LV2_PARAMETERS__sampleRate),
                                sizeof (float),
                                floatType,
                                &sampleRate },
            LV2_Options_Option{ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        instanceFeature = { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (plugIn.instance) };
        parentFeature = { LV2_UI__parent, (void*) (uintptr_t) plug };
        resizeFeature = { LV2_UI__resize, &resize };
        touchFeature = { LV2_UI__touch, &touch };
        optionsFeature = { LV2_OPTIONS__options, uiOptions.data() };
        idleFeature = { LV2_UI__idleInterface, nullptr };
        std::vector<const LV2_Feature*> features{ &plugIn.mapFeature, &optionsFeature, &instanceFeature,
                                                  &parentFeature,     &resizeFeature,  &idleFeature };
        if (offerTouch)
            features.push_back (&touchFeature);
        features.push_back (nullptr);

        descriptor = binary.descriptor;
        LV2UI_Widget widget = nullptr;
        controller.instantiating = true;
        handle = descriptor->instantiate (descriptor,
                                          lilv_node_as_uri (lilv_plugin_get_uri (plugIn.plugin)),
                                          binary.bundlePath.c_str(),
                                          Controller::writeFunction,
                                          &controller,
                                          &widget,
                                          features.data());
        controller.instantiating = false;
        if (handle == nullptr || widget == nullptr)
            stop ("the UI did not instantiate");
        uiWindow = (Window) (uintptr_t) widget;
        idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        if (idle == nullptr)
            stop ("the UI has no idle interface");

        // wrapper_wrap: the UI window's size and hints as they are now; its size is the base
        // size unless it gives one.
        XSync (display, False);
        if (uiWindowIsInPlug())
        {
            XWindowAttributes attributes;
            XGetWindowAttributes (display, uiWindow, &attributes);
            readHints();
            if (!hints.base)
                hints.base = Size{ attributes.width, attributes.height };
        }

        // Window::on_show: sized to its request and mapped. GTK allocates before it maps, so the
        // first allocation is not forwarded to the UI.
        layOut();
        XMapWindow (display, plug);
        XMapRaised (display, toplevel);
        mapped = true;
        if ((hints.custom || hints.base) && hints.minimum)
            widthRequest = hints.minimum;
        else
            widthRequest.reset();
        // The configure notify from the mapped toplevel lays the window out again, now mapped.
        resizeQueued = true;
        XSync (display, False);
    }

    // Window::on_hide, then LV2PluginUI::lv2ui_free: the window is hidden, the socket goes with
    // the plug, whose removal cleans the UI up.
    void close()
    {
        XUnmapWindow (display, toplevel);
        XSync (display, False);
        descriptor->cleanup (handle);
        handle = nullptr;
        XDestroyWindow (display, plug);
        XSync (display, False);
        mapped = false;
    }

    // Turns of Ardour's GUI loop: the UI's idle, then GTK's own work, then a block on the audio
    // side when asked. Counted in turns, not time, so that a busy machine gives the UI as many.
    void pump (int turns, PlugIn* plugIn = nullptr)
    {
        for (int turn = 0; turn < turns; ++turn)
        {
            if (handle != nullptr)
                idle->idle (handle);
            XSync (display, False);
            if (resizeQueued)
            {
                resizeQueued = false;
                layOut();
            }
            if (plugIn != nullptr)
                plugIn->run();
            std::this_thread::sleep_for (idlePeriod);
        }
    }

    Window ui() const { return uiWindow; }
    const std::vector<Size>& sizesAsked() const { return asked; }

    Size uiWindowSize() const
    {
        XWindowAttributes attributes;
        XGetWindowAttributes (display, uiWindow, &attributes);
        return { attributes.width, attributes.height };
    }

private:
    struct Hints
    {
        std::optional<Size> custom, base, minimum, maximum;
    };

    Display* display;
    Size buttonRow;
    LV2UI_Resize resize{};
    LV2UI_Touch touch{};
    std::vector<LV2_Options_Option> uiOptions;
    LV2_Feature instanceFeature{}, parentFeature{}, resizeFeature{}, touchFeature{}, optionsFeature{}, idleFeature{};
    Window toplevel = 0, plug = 0, uiWindow = 0;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    Hints hints;
    std::optional<Size> widthRequest;
    bool queryHints = true, mapped = false, resizeQueued = false;
    std::vector<Size> asked;

    static int requestSize (LV2UI_Feature_Handle handle, int width, int height)
    {
        auto& self = *static_cast<ArdourPluginWindow*> (handle);
        self.asked.push_back ({ width, height });
        if (width > 0 && height > 0)
            self.hints.custom = Size{ width, height };
        else
            self.hints.custom.reset();
        self.queryHints = true;
        self.resizeQueued = true;
        return 0;
    }

    bool uiWindowIsInPlug() const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree (display, plug, &root, &parent, &children, &count) == 0)
            return false;
        const bool found = std::find (children, children + count, uiWindow) != children + count;
        if (children != nullptr)
            XFree (children);
        return found;
    }

    void readHints()
    {
        XSizeHints sizeHints{};
        long supplied = 0;
        XGetWMNormalHints (display, uiWindow, &sizeHints, &supplied);
        if ((sizeHints.flags & PMaxSize) != 0)
            hints.maximum = Size{ sizeHints.max_width, sizeHints.max_height };
        if ((sizeHints.flags & PBaseSize) != 0)
            hints.base = Size{ sizeHints.base_width, sizeHints.base_height };
        if ((sizeHints.flags & PMinSize) != 0)
            hints.minimum = Size{ sizeHints.min_width, sizeHints.min_height };
        queryHints = false;
    }

    Size socketRequest() const
    {
        if (widthRequest)
            return *widthRequest;
        if (hints.custom)
            return *hints.custom;
        if (hints.base)
            return *hints.base;
        return hints.minimum.value_or (Size{});
    }

    // The non-resizable window at its request: the button row above the socket, as wide as the
    // wider of the two; the socket, and the plug in it, get the rest.
    void layOut()
    {
        const auto request = socketRequest();
        const Size allocation{ std::max (buttonRow.width, request.width), request.height };
        XResizeWindow (display,
                       toplevel,
                       (unsigned) std::max (1, allocation.width),
                       (unsigned) std::max (1, buttonRow.height + allocation.height));
        XMoveResizeWindow (display,
                           plug,
                           0,
                           buttonRow.height,
                           (unsigned) std::max (1, allocation.width),
                           (unsigned) std::max (1, allocation.height));
        if (mapped)
            forwardAllocation (allocation);
    }

    void forwardAllocation (Size allocation)
    {
        if (!uiWindowIsInPlug())
        {
            resizeQueued = true;
            return;
        }
        if (queryHints)
            readHints();
        auto width = allocation.width, height = allocation.height;
        if (hints.maximum)
        {
            width = std::min (width, hints.maximum->width);
            height = std::min (height, hints.maximum->height);
        }
        if (hints.minimum)
        {
            width = std::max (width, hints.minimum->width);
            height = std::max (height, hints.minimum->height);
        }
        XResizeWindow (display, uiWindow, (unsigned) std::max (1, width), (unsigned) std::max (1, height));

        Window root = 0;
        int x = 0, y = 0;
        unsigned actualWidth = 0, actualHeight = 0, ignored = 0;
        XGetGeometry (display, uiWindow, &root, &x, &y, &actualWidth, &actualHeight, &ignored, &ignored);
        XMoveWindow (display,
                     uiWindow,
                     (allocation.width - (int) actualWidth) / 2,
                     (allocation.height - (int) actualHeight) / 2);
    }
};

// Ardour 7.3's row above an LV2 UI: its preset box, its buttons and their borders, as measured in
// Ardour under Xvfb (xwininfo: the socket 34 pixels down; the row narrower than the editor).
constexpr Size ardourButtonRow{ 560, 34 };

// A connection to the X server the UI is shown on, closed last.
struct XConnection
{
    XConnection()
    {
        if (display == nullptr)
            stop ("no X display");
    }
    ~XConnection() { XCloseDisplay (display); }
    XConnection (const XConnection&) = delete;
    XConnection& operator= (const XConnection&) = delete;

    Display* const display = XOpenDisplay (nullptr);
};

// The plug-in with its UI binary, the controller that records the UI's calls and the window
// Ardour shows the UI in.
struct HostedUi
{
    HostedUi (const char* uri, Display* display)
        : plugIn (uri)
        , binary (plugIn)
        , window (display, ardourButtonRow)
    {
    }

    PlugIn plugIn;
    UiBinary binary;
    Controller controller{ plugIn, {} };
    ArdourPluginWindow window;
};

//==================================================================================================
int editorSize (const char* uri, std::optional<double> startRatio, int cycles, float uiScale)
{
    writeStoredRatio (startRatio);
    std::printf ("settings file %s, starting at %s\n", settingsFile.c_str(), describe (startRatio).c_str());

    const XConnection connection;
    {
        HostedUi host (uri, connection.display);
        auto& window = host.window;
        window.scaleFactor = uiScale;

        std::optional<Size> firstAsked;
        for (int cycle = 1; cycle <= cycles; ++cycle)
        {
            window.open (host.binary, host.plugIn, host.controller, true);
            window.pump (15);
            const auto asked = window.sizesAsked();
            const auto shown = window.uiWindowSize();
            window.close();
            window.pump (2);
            const auto stored = readStoredRatio();

            std::string askedText;
            for (const auto& size : asked)
                askedText += " " + size.text();
            std::printf ("opening %2d: asked%s, shown %s, stored %s\n",
                         cycle,
                         askedText.c_str(),
                         shown.text().c_str(),
                         describe (stored).c_str());

            if (asked.empty())
            {
                fail ("opening " + std::to_string (cycle) + " asked for no size");
                continue;
            }
            if (!firstAsked)
                firstAsked = asked.front();
            for (const auto& size : asked)
                if (size != *firstAsked)
                    fail ("opening " + std::to_string (cycle) + " asked for " + size.text() + ", the first for " +
                          firstAsked->text());
        }

        // Opening, closing and the host's own sizing are no resize by the user: the stored ratio
        // comes back as it was written, and with no settings file the editor's default stands.
        const auto before = startRatio.value_or (editorDefaultRatio);
        const auto after = readStoredRatio().value_or (editorDefaultRatio);
        if (std::abs (after - before) > 1.0e-9)
            fail ("the stored size ratio went from " + std::to_string (before) + " to " + std::to_string (after));
    }
    std::printf ("%s\n", failures == 0 ? "editor size kept" : "editor size not kept");
    return failures == 0 ? 0 : 1;
}

//==================================================================================================
// The editor's scale in a window of a size, as the editor fits its faceplate (fittedScale).
double faceplateScale (Size window)
{
    const auto widthScale = (float) window.width / (float) canvasWidth;
    const auto scale = (int) (canvasHeight * (double) widthScale) <= window.height
                           ? widthScale
                           : (float) window.height / (float) canvasHeight;
    return std::min (1.5f, scale);
}

// The innermost window under the pointer, as the X server would send it a click.
Window windowUnderPointer (Display* display)
{
    Window window = DefaultRootWindow (display), root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    while (XQueryPointer (display, window, &root, &child, &rootX, &rootY, &x, &y, &mask) && child != None)
        window = child;
    return window;
}

// A drag of the pointer with the button held, a few pixels at a time, each step seen by the UI
// before the next.
void dragPointer (Display* display, ArdourPluginWindow& window, PlugIn* plugIn, int x, int y, int dx, int dy)
{
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    window.pump (5, plugIn);
    if (windowUnderPointer (display) != window.ui())
        stop ("the pointer is not over the editor: another window covers it");
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    window.pump (5, plugIn);
    constexpr int steps = 12;
    for (int step = 1; step <= steps; ++step)
    {
        XTestFakeMotionEvent (display, -1, x + dx * step / steps, y + dy * step / steps, CurrentTime);
        window.pump (3, plugIn);
    }
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    window.pump (30, plugIn);
}

Point screenPoint (Display* display, Window window, int x, int y)
{
    Point point;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &point.x, &point.y, &child);
    return point;
}

// The user's own resize, with the grip in the editor's bottom-right corner: the one change of size
// the next opening must keep.
int editorGrip (const char* uri, double startRatio, float uiScale)
{
    writeStoredRatio (startRatio);
    const XConnection connection;
    {
        HostedUi host (uri, connection.display);
        auto& window = host.window;
        window.scaleFactor = uiScale;

        window.open (host.binary, host.plugIn, host.controller, true);
        window.pump (15);
        const auto opened = window.uiWindowSize();
        const auto corner = screenPoint (connection.display, window.ui(), opened.width - 4, opened.height - 4);
        dragPointer (connection.display, window, nullptr, corner.x, corner.y, -150, -75);
        const auto dragged = window.uiWindowSize();
        window.close();
        window.pump (2);
        const auto stored = readStoredRatio();

        window.open (host.binary, host.plugIn, host.controller, true);
        window.pump (15);
        const auto asked = window.sizesAsked();
        window.close();

        std::printf ("opened at %s, the grip dragged it to %s, stored %s; the next opening asked for %s\n",
                     opened.text().c_str(),
                     dragged.text().c_str(),
                     describe (stored).c_str(),
                     asked.empty() ? "nothing" : asked.front().text().c_str());
        if (!(dragged.width < opened.width && dragged.height < opened.height))
            fail ("the grip did not make the editor smaller");
        if (!stored || std::abs (*stored - startRatio) <= 1.0e-9)
            fail ("the stored size ratio did not follow the grip");
        // The grip sets the editor's own size; the window is that size times the GUI scale, and
        // at a scale such as 125% the window reached by dragging and the one reached by opening
        // round to whole pixels apart: a pixel either way is the same size.
        const auto nearly = [] (int a, int b) { return std::abs (a - b) <= 1; };
        if (asked.empty() || !nearly (asked.front().width, dragged.width) ||
            !nearly (asked.front().height, dragged.height))
            fail ("the next opening did not ask for the size the grip left");
    }
    std::printf ("%s\n", failures == 0 ? "the grip's size kept" : "the grip's size not kept");
    return failures == 0 ? 0 : 1;
}

int knobDrag (const char* uri, bool offerTouch, const char* screenshot)
{
    writeStoredRatio (std::nullopt);
    const XConnection connection;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension (connection.display, &eventBase, &errorBase, &major, &minor))
        stop ("the X server has no XTest");

    {
        HostedUi host (uri, connection.display);
        auto& plugIn = host.plugIn;
        auto& controller = host.controller;
        auto& window = host.window;

        const auto port = plugIn.portIndex (lowGainSymbol);
        const auto before = plugIn.savedParameters();
        window.open (host.binary, plugIn, controller, offerTouch);
        window.pump (30, &plugIn);

        // The knob's centre on the screen: the faceplate's transform in the UI window, which sits
        // where the host put it.
        const auto size = window.uiWindowSize();
        const auto scale = faceplateScale (size);
        const auto left = (size.width - (int) (canvasWidth * scale)) / 2;
        const auto top = (size.height - (int) (canvasHeight * scale)) / 2;
        const auto knob = screenPoint (connection.display,
                                       window.ui(),
                                       left + (int) std::lround (lowGainKnobCentreX * scale),
                                       top + (int) std::lround (lowGainKnobCentreY * scale));
        std::printf ("UI window %s at scale %.3f; the low gain knob at %d,%d on the screen\n",
                     size.text().c_str(),
                     scale,
                     knob.x,
                     knob.y);

        // A drag upwards, as a user turns a knob up.
        controller.calls.clear();
        dragPointer (connection.display, window, &plugIn, knob.x, knob.y, 0, -60);
        if (screenshot != nullptr)
            std::system ((std::string ("import -window root ") + screenshot).c_str());
        window.close();

        // Whatever the host heard, the knob must have moved: the drag reached the editor.
        const auto after = plugIn.savedParameters();
        const auto valueBefore = before.count (lowGainSymbol) != 0 ? before.at (lowGainSymbol) : NAN;
        const auto valueAfter = after.count (lowGainSymbol) != 0 ? after.at (lowGainSymbol) : NAN;
        std::printf (
            "%s in the plug-in's state: %g before the drag, %g after\n", lowGainSymbol, valueBefore, valueAfter);
        if (!(valueAfter > valueBefore))
            fail ("the drag did not turn the knob up");

        std::printf ("the UI called the host %zu times:", controller.calls.size());
        for (const auto& call : controller.calls)
            if (call.kind == UiCall::write)
                std::printf (" write(%u, %u, %u, %g)", call.port, call.size, call.protocol, call.value);
            else
                std::printf (" touch(%u, %s)", call.port, call.kind == UiCall::touchStart ? "true" : "false");
        std::printf ("\n");

        if (!port)
            fail (std::string ("the plug-in has no port ") + lowGainSymbol);
        else
        {
            std::vector<size_t> writes;
            for (size_t i = 0; i < controller.calls.size(); ++i)
                if (controller.calls[i].kind == UiCall::write && controller.calls[i].port == *port)
                    writes.push_back (i);

            if (writes.empty())
                fail ("no write to port " + std::to_string (*port) + " (" + lowGainSymbol + ")");

            // One knob turned is one parameter changed: a write to any other port would be
            // recorded by a host writing automation as a move of that parameter too.
            for (const auto& call : controller.calls)
                if (call.port != *port)
                    fail ("the UI called the host for port " + std::to_string (call.port) + " as well");
            for (const auto i : writes)
            {
                const auto& call = controller.calls[i];
                if (call.protocol != 0 || call.size != sizeof (float))
                    fail ("a write to the knob's port with protocol " + std::to_string (call.protocol) + " and size " +
                          std::to_string (call.size) + ", not a float control value");
                else if (!(call.value >= plugIn.minima[*port] && call.value <= plugIn.maxima[*port]))
                    fail ("a write of " + std::to_string (call.value) + ", outside the port's range");
            }

            if (!writes.empty())
            {
                const auto written = controller.calls[writes.back()].value;
                if (!(written > plugIn.defaults[*port]))
                    fail ("the last value written, " + std::to_string (written) + ", is not above the default");

                // The host's next blocks carry the written value on the port: the instance keeps it.
                plugIn.controls[*port] = written;
                plugIn.run();
                plugIn.run();
                const auto kept = plugIn.savedParameters();
                const auto held = kept.count (lowGainSymbol) != 0 ? kept.at (lowGainSymbol) : NAN;
                const auto range = plugIn.maxima[*port] - plugIn.minima[*port];
                if (!(std::abs (held - written) <= 1.0e-4 * range))
                    fail ("the host wrote " + std::to_string (written) + " to the port, the instance holds " +
                          std::to_string (held));

                if (offerTouch)
                {
                    const auto touchAt = [&] (UiCall::Kind kind, bool first) -> std::optional<size_t>
                    {
                        std::optional<size_t> found;
                        for (size_t i = 0; i < controller.calls.size(); ++i)
                            if (controller.calls[i].kind == kind && controller.calls[i].port == *port &&
                                (!found || !first))
                                found = i;
                        return found;
                    };
                    const auto grabbed = touchAt (UiCall::touchStart, true);
                    const auto released = touchAt (UiCall::touchEnd, false);
                    if (!grabbed || *grabbed > writes.front())
                        fail ("no touch(port, true) before the first write");
                    if (!released || *released < writes.back())
                        fail ("no touch(port, false) after the last write");
                }
            }
        }
    }
    std::printf ("%s\n",
                 failures == 0 ? "knob drag reached the host" : "knob drag did not reach the host as it should");
    return failures == 0 ? 0 : 1;
}

//==================================================================================================
// One setting, whatever a host restores and however: the saved settings play, with the editor
// opened before the restore, after it or never, in each host's order, and a session saved then
// and reopened plays them again.

// lilv's port callbacks, on the host's ports (Ardour's copy, or the ports themselves).
void setHostPort (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& plugIn = *static_cast<PlugIn*> (self);
    const auto index = plugIn.portIndex (symbol);
    if (index && size == sizeof (float) && type == map (nullptr, LV2_ATOM__Float))
        plugIn.hostPorts()[*index] = *static_cast<const float*> (value);
}

void setHostPort (PlugIn& plugIn, const char* symbol, float value)
{
    setHostPort (symbol, &plugIn, &value, sizeof (float), map (nullptr, LV2_ATOM__Float));
}

const void* hostPortValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& plugIn = *static_cast<PlugIn*> (self);
    const auto index = plugIn.portIndex (symbol);
    const auto& inputs = plugIn.controlInputs;
    if (!index || std::find (inputs.begin(), inputs.end(), *index) == inputs.end())
        return *size = 0, *type = 0, nullptr;
    *size = sizeof (float);
    *type = map (nullptr, LV2_ATOM__Float);
    return &plugIn.hostPorts()[*index];
}

using State = std::unique_ptr<LilvState, decltype (&lilv_state_free)>;

// What jalv, Ardour and Carla save of a plug-in: its state and the host's port values beside it.
State saveAsAHost (PlugIn& plugIn)
{
    const LV2_Feature* features[] = { &plugIn.mapFeature, nullptr };
    return { lilv_state_new_from_instance (plugIn.plugin,
                                           plugIn.instance,
                                           &plugIn.uridMap,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           hostPortValue,
                                           &plugIn,
                                           LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                           features),
             lilv_state_free };
}

enum class Order
{
    lilv,            // the state, then its ports (jalv, Ardour's presets)
    ardour,          // the ports into the host's copy, the state, the copy at the next block
    otherThread,     // as lilv, from another thread while no block runs (jalv)
    portsMovedFirst, // the host's ports moved and played, then as lilv
    portsOnly        // a preset's port values alone (Audacity)
};

const char* describe (Order order)
{
    switch (order)
    {
        case Order::lilv:
            return "lilv's order";
        case Order::ardour:
            return "Ardour's order";
        case Order::otherThread:
            return "lilv's order from another thread";
        case Order::portsMovedFirst:
            return "ports moved first, then lilv's order";
        case Order::portsOnly:
            return "port values alone";
    }
    return "";
}

void restoreAs (Order order, PlugIn& plugIn, const LilvState* state)
{
    const LV2_Feature* features[] = { &plugIn.mapFeature, nullptr };
    switch (order)
    {
        case Order::portsMovedFirst:
            setHostPort (plugIn, "knob14", 6.0f);
            setHostPort (plugIn, "knob5", -7.0f);
            setHostPort (plugIn, "os", 3.0f);
            plugIn.run();
            [[fallthrough]];
        case Order::lilv:
            lilv_state_restore (state, plugIn.instance, setHostPort, &plugIn, 0, features);
            break;
        case Order::ardour:
            lilv_state_emit_port_values (state, setHostPort, &plugIn);
            lilv_state_restore (state, plugIn.instance, nullptr, nullptr, 0, features);
            break;
        case Order::otherThread:
            std::thread ([&] { lilv_state_restore (state, plugIn.instance, setHostPort, &plugIn, 0, features); })
                .join();
            break;
        case Order::portsOnly:
            lilv_state_emit_port_values (state, setHostPort, &plugIn);
            break;
    }
}

enum class Editor
{
    never,
    openThroughout, // opened before the restore, closed after it
    openedAfter     // opened after the restore, closed again
};

const char* describe (Editor editor)
{
    switch (editor)
    {
        case Editor::never:
            return "no editor";
        case Editor::openThroughout:
            return "the editor open throughout";
        case Editor::openedAfter:
            return "the editor opened after";
    }
    return "";
}

// What a setting sounds like once it has settled: the last quarter second of two.
constexpr int blocksPlayed = (int) (2.0f * sampleRate) / blockSize;
constexpr int blocksCompared = (int) (0.25f * sampleRate) / blockSize;

std::vector<float> settledSound (PlugIn& plugIn)
{
    const auto output = plugIn.play (blocksPlayed);
    const auto compared = (std::ptrdiff_t) blocksCompared * blockSize * (std::ptrdiff_t) plugIn.audioOutputs.size();
    return { output.end() - compared, output.end() };
}

// The settings and the sound a state gives restored alone into a new instance.
struct Expected
{
    std::map<std::string, double> settings;
    std::vector<float> sound;
};

Expected expectedFrom (const char* uri, const LilvState* state)
{
    PlugIn reference (uri);
    const LV2_Feature* features[] = { &reference.mapFeature, nullptr };
    lilv_state_restore (state, reference.instance, nullptr, nullptr, 0, features);
    reference.run();
    auto settings = reference.savedParameters();
    return { std::move (settings), settledSound (reference) };
}

// A plain value against the one saved, as a float port carries it.
bool nearly (double actual, double saved)
{
    return std::abs (actual - saved) <= 1.0e-5 * std::max (1.0, std::abs (saved));
}

void expectSettings (PlugIn& plugIn, const Expected& expected, const std::string& what)
{
    const auto settings = plugIn.savedParameters();
    for (const auto& [id, value] : expected.settings)
    {
        const auto found = settings.find (id);
        if (found == settings.end())
            fail (what + ": no " + id);
        else if (!nearly (found->second, value))
            fail (what + ": " + id + " is " + std::to_string (found->second) + ", saved " + std::to_string (value));
    }
}

// Once the editor has been open, the host's controls show what plays.
void expectHostShows (PlugIn& plugIn, const Expected& expected, const std::string& what)
{
    for (const auto& [id, value] : expected.settings)
    {
        auto symbol = id;
        std::replace (symbol.begin(), symbol.end(), ' ', '_');
        const auto index = plugIn.portIndex (symbol.c_str());
        if (!index)
            fail (what + ": no port " + symbol);
        else if (const auto shown = plugIn.hostPorts()[*index]; !nearly (shown, value))
            fail (what + ": the host shows " + symbol + " at " + std::to_string (shown) + ", it plays " +
                  std::to_string (value));
    }
}

void expectSound (PlugIn& plugIn, const Expected& expected, const std::string& what)
{
    const auto sound = settledSound (plugIn);
    float worst = 0.0f;
    for (size_t i = 0; i < sound.size() && i < expected.sound.size(); ++i)
        worst = std::max (worst, std::abs (sound[i] - expected.sound[i]));
    if (sound.size() != expected.sound.size() || !(worst <= 1.0e-6f))
        fail (what + ": the sound differs from the saved settings' by " + std::to_string (worst));
}

int oneSetting (const char* uri, const char* stateFile)
{
    const XConnection connection;
    PlugIn library (uri);

    // What users' hosts hold.
    LilvNode* fixtureUri = lilv_new_uri (library.world, "urn:sombrix2:fixture:state-1.1.0");
    State fromVersion110 (lilv_state_new_from_file (library.world, &library.uridMap, fixtureUri, stateFile),
                          lilv_state_free);
    lilv_node_free (fixtureUri);
    if (!fromVersion110)
        stop (std::string ("cannot read ") + stateFile);

    PlugIn saver (uri);
    setHostPort (saver, "knob5", 4.5f);
    setHostPort (saver, "knob14", -2.0f);
    setHostPort (saver, "os", 1.0f);
    setHostPort (saver, "knob16", 1.2f);
    setHostPort (saver, "dswitcH_power", 1.0f);
    saver.run();
    saver.run();
    const auto fromThisVersion = saveAsAHost (saver);

    // A 1.1.0 preset applied over ports the host had moved, the whole then saved: the ports
    // saved beside the state are not the state's settings.
    PlugIn disagreeing (uri);
    setHostPort (disagreeing, "knob14", 6.0f);
    disagreeing.run();
    {
        const LV2_Feature* features[] = { &disagreeing.mapFeature, nullptr };
        lilv_state_restore (fromVersion110.get(), disagreeing.instance, nullptr, nullptr, 0, features);
    }
    disagreeing.run();
    const auto fromDisagreeingPorts = saveAsAHost (disagreeing);

    LilvNode* presetUri = lilv_new_uri (library.world, "https://harrowdale.audio/plugins/sombrix2:preset-warm-master");
    lilv_world_load_resource (library.world, presetUri);
    State factoryPreset (lilv_state_new_from_world (library.world, &library.uridMap, presetUri), lilv_state_free);
    lilv_node_free (presetUri);
    if (!factoryPreset)
        stop ("the bundle has no factory preset Warm Master");

    struct Saved
    {
        const char* name;
        const LilvState* state;
        std::vector<Order> orders;
    };
    const std::vector<Order> everyOrder{ Order::lilv, Order::ardour, Order::otherThread, Order::portsMovedFirst };
    auto everyOrderAndPortsAlone = everyOrder;
    everyOrderAndPortsAlone.push_back (Order::portsOnly);
    const std::vector<Saved> table{
        { "a state saved from 1.1.0", fromVersion110.get(), everyOrder },
        { "a state saved from this version", fromThisVersion.get(), everyOrder },
        { "a state saved with ports that disagreed", fromDisagreeingPorts.get(), everyOrder },
        { "a factory preset", factoryPreset.get(), everyOrderAndPortsAlone },
    };

    int cases = 0;
    for (const auto& saved : table)
    {
        const auto expected = expectedFrom (uri, saved.state);
        for (const auto order : saved.orders)
            for (const auto editor : { Editor::never, Editor::openThroughout, Editor::openedAfter })
            {
                const auto what = std::string (saved.name) + ", " + describe (order) + ", " + describe (editor);
                const auto failuresBefore = failures;
                ++cases;

                HostedUi host (uri, connection.display);
                auto& plugIn = host.plugIn;
                plugIn.portsFromCopy = order == Order::ardour;

                if (editor == Editor::openThroughout)
                {
                    host.window.open (host.binary, plugIn, host.controller, true);
                    host.window.pump (10, &plugIn);
                }
                restoreAs (order, plugIn, saved.state);
                if (editor == Editor::openedAfter)
                    host.window.open (host.binary, plugIn, host.controller, true);
                if (editor != Editor::never)
                {
                    host.window.pump (20, &plugIn);
                    host.window.close();
                }
                for (int block = 0; block < 3; ++block)
                    plugIn.run();

                expectSettings (plugIn, expected, what);
                if (editor != Editor::never)
                    expectHostShows (plugIn, expected, what);
                expectSound (plugIn, expected, what);

                // The session saved then, reopened by a host in its order. (A state's nodes
                // belong to the world it was made in, which the host keeps meanwhile.)
                const auto session = saveAsAHost (plugIn);
                for (const auto reopenOrder : { Order::lilv, Order::ardour })
                {
                    PlugIn reopened (uri);
                    reopened.portsFromCopy = reopenOrder == Order::ardour;
                    restoreAs (reopenOrder, reopened, session.get());
                    reopened.run();
                    const auto reopenedWhat = what + ", saved and reopened in " + describe (reopenOrder);
                    expectSettings (reopened, expected, reopenedWhat);
                    expectSound (reopened, expected, reopenedWhat);
                }

                std::printf ("%s: %s\n", failures == failuresBefore ? "ok" : "FAILED", what.c_str());
            }
    }

    // With the editor open, a state changes the plug-in inside and the host moves a port before
    // the UI's next turn: the UI writes what the parameter holds by then, not what the state set,
    // so the host shows the move it made and the plug-in plays it.
    {
        const auto what = std::string ("a host's move between a restore and the UI's turn");
        const auto failuresBefore = failures;
        ++cases;
        HostedUi host (uri, connection.display);
        auto& plugIn = host.plugIn;
        host.window.open (host.binary, plugIn, host.controller, true);
        host.window.pump (10, &plugIn);

        const LV2_Feature* features[] = { &plugIn.mapFeature, nullptr };
        lilv_state_restore (fromVersion110.get(), plugIn.instance, nullptr, nullptr, 0, features);
        setHostPort (plugIn, "knob14", 5.0f);
        plugIn.run();
        host.window.pump (20, &plugIn);
        host.window.close();
        plugIn.run();

        const auto settings = plugIn.savedParameters();
        const auto shown = plugIn.hostPorts()[*plugIn.portIndex ("knob14")];
        if (settings.at ("knob14") != 5.0 || shown != 5.0f)
            fail (what + ": the host shows " + std::to_string (shown) + ", the plug-in plays " +
                  std::to_string (settings.at ("knob14")) + ", the host moved it to 5");
        std::printf ("%s: %s\n", failures == failuresBefore ? "ok" : "FAILED", what.c_str());
    }

    std::printf ("%d cases, %d failures\n", cases, failures);
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const std::vector<std::string> arguments (argv + 1, argv + argc);
    if (arguments.size() < 2)
        stop (
            "usage: sombrix2_lv2_ui_host editor-size [--start-ratio R|--no-settings] [--cycles N] [--ui-scale S] URI\n"
            "       sombrix2_lv2_ui_host editor-grip [--start-ratio R] [--ui-scale S] URI\n"
            "       sombrix2_lv2_ui_host knob-drag [--no-touch] [--screenshot FILE] URI\n"
            "       sombrix2_lv2_ui_host one-setting --state FILE URI");

    const auto& command = arguments.front();
    const auto* uri = argv[argc - 1];
    std::optional<double> startRatio;
    int cycles = 50;
    float uiScale = 1.0f;
    bool offerTouch = true;
    const char* screenshot = nullptr;
    const char* stateFile = nullptr;
    for (size_t i = 1; i + 1 < arguments.size(); ++i)
    {
        if (arguments[i] == "--start-ratio" && i + 2 < arguments.size())
            startRatio = std::strtod (arguments[++i].c_str(), nullptr);
        else if (arguments[i] == "--no-settings")
            startRatio.reset();
        else if (arguments[i] == "--cycles" && i + 2 < arguments.size())
            cycles = std::atoi (arguments[++i].c_str());
        else if (arguments[i] == "--ui-scale" && i + 2 < arguments.size())
            uiScale = std::strtof (arguments[++i].c_str(), nullptr);
        else if (arguments[i] == "--no-touch")
            offerTouch = false;
        else if (arguments[i] == "--screenshot" && i + 2 < arguments.size())
            screenshot = argv[++i + 1];
        else if (arguments[i] == "--state" && i + 2 < arguments.size())
            stateFile = argv[++i + 1];
        else
            stop ("unknown option " + arguments[i]);
    }

    placeSettingsFile();
    XSetErrorHandler (ignoreXError);
    if (command == "editor-size")
        return editorSize (uri, startRatio, cycles, uiScale);
    if (command == "editor-grip")
        return editorGrip (uri, startRatio.value_or (editorDefaultRatio), uiScale);
    if (command == "knob-drag")
        return knobDrag (uri, offerTouch, screenshot);
    if (command == "one-setting" && stateFile != nullptr)
        return oneSetting (uri, stateFile);
    stop ("unknown command " + command);
}
