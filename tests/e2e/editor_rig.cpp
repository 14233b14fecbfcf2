/*
 * Helpers for the end-to-end tests. They start korvane-sim as a background process and read its
 * state file back, and they point one test's data and settings into a temporary folder. They also
 * store the interface names the editor opens at start-up, run the Qt event loop until a condition
 * holds, and wrap the editor's windows with shortcuts to their send controls. A test calls
 * makeTestHome, SimulatedDevice::start and rememberInterfaces before it constructs EditorSession,
 * then waits on results with runUntil.
 */
#include "editor_rig.h"

#include <signal.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <regex>
#include <sstream>

#include "form_main.h"
#include "form_main_access.h"
#include "jack_server.h"
#include "texts.h"

namespace korvane::e2e {

// The view is converted with its explicit size, since a string_view need not end with a NUL.
QString uiText(const char* key, const std::string& language) {
    const std::string_view t = text(key, language);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// This is a pattern search, not a JSON parser. It takes the text from the configuration key to the
// first ']' and collects every quoted string that starts with F0, ends with F7 and holds only
// uppercase hex and spaces; "F0 01 F7" gives one entry. Without the key, the configuration stays
// empty.
DeviceState parseDeviceState(const std::string& json) {
    DeviceState state;
    const auto start = json.find("\"configuration\": [");
    if (start != std::string::npos) {
        // When no ']' follows, end is npos and substr takes the rest of the text.
        const auto end = json.find(']', start);
        const std::string array = json.substr(start, end - start);
        const std::regex packet("\"(F0[0-9A-F ]*F7)\"");
        for (auto it = std::sregex_iterator(array.begin(), array.end(), packet); it != std::sregex_iterator();
             ++it)
            state.configuration.push_back((*it)[1]);
    }
    // Takes the first "key": digits match. The result is -1 when the key is absent or its value
    // does not start with a digit.
    auto counter = [&json](const char* key) {
        std::smatch m;
        if (!std::regex_search(json, m, std::regex(std::string("\"") + key + "\": ([0-9]+)"))) return -1;
        return std::stoi(m[1]);
    };
    state.stores = counter("stores");
    state.resets = counter("resets");
    state.rejected = counter("rejected");
    return state;
}

std::unique_ptr<SimulatedDevice> SimulatedDevice::start(const std::filesystem::path& bin,
                                                        const std::filesystem::path& stateFile,
                                                        const std::vector<std::string>& extra,
                                                        std::string& why, const std::string& name) {
    // Every simulator of a run gets a name of its own, so a port left over
    // from a simulator stopped earlier can never be mistaken for this one.
    static int counter = 0;
    std::unique_ptr<SimulatedDevice> device(new SimulatedDevice);
    // The counter advances only for generated names, so a restart under a given name leaves it as
    // it was.
    device->name_ = name.empty() ? "KorvaneSim" + std::to_string(counter++) : name;
    std::vector<std::string> argv{(bin / "korvane-sim").string(), "--name", device->name_, "--state",
                                  stateFile.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());

    device->stateFile_ = stateFile;
    device->process_ = std::make_unique<testing::BackgroundProcess>(argv, true);
    if (!device->process_->started()) {
        why = "korvane-sim could not be started from " + bin.string();
        return nullptr;
    }
    // The text after each prefix becomes the port name. The first wait is longer because it also
    // covers the program's start-up.
    const auto in = device->process_->waitForLine("device input: ", std::chrono::seconds(20));
    const auto out = device->process_->waitForLine("device output: ", std::chrono::seconds(5));
    // When either line is missing, the function returns nullptr with the simulator's error output.
    // The process is released with the device.
    if (!in || !out) {
        why = "korvane-sim did not open its ports:\n" + device->process_->errors();
        return nullptr;
    }
    device->input_ = *in;
    device->output_ = *out;
    // The simulator lists its ports itself; the editor, another JACK client
    // started next, must find them too. Only a wait: should the names not be
    // JACK's own, the editor's start-up still tells what it could not find.
    testing::waitForJackPorts({device->input_, device->output_}, std::chrono::seconds(5));
    return device;
}

// A process that is no longer running is not signalled.
void SimulatedDevice::signal(int sig) {
    if (process_->running()) ::kill(process_->pid(), sig);
}

// The file is read again on each call, so the state is as the simulator last wrote it. A missing
// file gives empty text, an empty configuration and every counter at -1.
std::string SimulatedDevice::stateText() const {
    std::ifstream in(stateFile_);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

DeviceState SimulatedDevice::state() const { return parseDeviceState(stateText()); }

// An invalid folder returns nullptr before any environment variable or settings path is changed.
std::unique_ptr<QTemporaryDir> makeTestHome() {
    auto home = std::make_unique<QTemporaryDir>();
    if (!home->isValid()) return nullptr;
    qputenv("XDG_DATA_HOME", (home->path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home->path() + "/config").toLocal8Bit());
    // The user-scope settings path points into the same config folder, so rememberInterfaces
    // writes inside the test home.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home->path() + "/config");
    return home;
}

// The organisation and application names pick the store the editor reads. sync writes the keys out
// before the editor is constructed.
void rememberInterfaces(const std::string& interfaceIn, const std::string& interfaceOut) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("vandrell"),
                       QStringLiteral("Korvane"));
    settings.setValue(QStringLiteral("MIDI/InterfaceIn"), QString::fromStdString(interfaceIn));
    settings.setValue(QStringLiteral("MIDI/InterfaceOut"), QString::fromStdString(interfaceOut));
    settings.sync();
}

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    // Wakes the blocking wait below when nothing else happens before the limit.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(int(limit.count()));
    QEventLoop loop;
    while (!done()) {
        // At the limit, done() is asked once more, so a condition met in the last batch still
        // counts.
        if (clock.elapsed() >= limit.count()) return done();
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Each component is looked up by object name and stays null when missing; sendControlsRestored
// then returns false and clickSend does nothing. show runs the window's start-up, including
// opening the ports.
EditorSession::EditorSession(const QString& programFolder) {
    windows_ = std::make_unique<EditorWindows>();
    TFormMain& window = windows_->main();
    window.setProgramFolder(programFolder);
    sendButton_ = window.findChild<QPushButton*>(QStringLiteral("btSend"));
    messageChoice_ = window.findChild<QGroupBox*>(QStringLiteral("gb_MessageAuswahl"));
    messageEditor_ = window.findChild<QGroupBox*>(QStringLiteral("gb_Message"));
    progress_ = window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    window.show();
}

EditorSession::~EditorSession() {
    // The main window is closed before the windows are destroyed.
    if (windows_) windows_->main().close();
    windows_.reset();
}

bool EditorSession::chooseConfiguration(const QString& name) {
    auto* list = main().findChild<QComboBox*>(QStringLiteral("CB_Set"));
    if (!list) return false;
    const int index = list->findText(name);
    if (index < 0) return false;
    list->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, so it is emitted by hand, which makes the
    // editor's handler run as it does for a user's choice.
    emit list->activated(index);
    return list->currentText() == name;
}

void EditorSession::clickSend() {
    if (sendButton_) sendButton_->click();
}

// An enabled button alone is not enough. Its caption must also equal the main.btSend text in the
// window's language.
bool EditorSession::sendControlsRestored() const {
    if (!sendButton_ || !messageChoice_ || !messageEditor_) return false;
    return sendButton_->isEnabled() && messageChoice_->isEnabled() && messageEditor_->isEnabled() &&
           sendButton_->text() ==
               uiText("main.btSend", TFormMainTestAccess::language(windows_->main()).toStdString());
}

}  // namespace korvane::e2e
