// Following the device on the map, and learning a message from MIDI In.
//
// Every short message the monitor receives comes here. While following is
// on, the matcher of the current configuration tells which element sent it;
// the map shows it once per turn of the event loop: the newest state of each
// element that moved, whatever number of messages brought it there. So a
// fader sweeping at a thousand messages a second costs one repaint per turn,
// and the window keeps answering. The matcher is built again only when the
// configuration or one of its messages changed, on the first message after.
//
// Learn takes the next message that arrives (a pair or a parameter sequence
// as one) and writes its templates and mode into the panel, the same text a
// user could type; Apply stays the user's.

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <array>
#include <chrono>
#include <optional>

#include "editor_settings.h"
#include "element_catalogue.h"
#include "form_main.h"
#include "form_main_texts.h"
#include "message_learner.h"
#include "message_matcher.h"
#include "message_words.h"
#include "surface_map.h"

using namespace korvane;

namespace {

const QString kHintSeparator = QStringLiteral("\n\r");
const QString kFollowSettingKey = QStringLiteral("Editor/FollowDevice");
constexpr int kLearnTimeoutMs = 5000;
constexpr int kStatusMs = 4000;

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The length of a channel message by its status byte; 0 for anything else.
std::size_t channelMessageSize(std::uint8_t status) {
    if (status < 0x80 || status >= 0xF0) return 0;
    const int type = status & 0xF0;
    return type == 0xC0 || type == 0xD0 ? 2 : 3;
}

}  // namespace

class TFormMain::FollowHost {
public:
    bool on = true;
    QAction* toggle = nullptr;
    QAction* learnAction = nullptr;

    message::MessageMatcher matcher;
    bool stale = true;

    // What arrived since the last showing, newest state per element.
    std::array<std::optional<message::Match>, kElementCount> latest{};
    int newest = -1;             // the element that sent last
    std::vector<int> ambiguous;  // elements of the last ambiguous message
    bool ambiguousIsNewest = false;
    bool showScheduled = false;

    std::array<QString, kElementCount> lastValue;  // encoders: shown in the hint

    bool learning = false;
    message::MessageLearner learner;
    QTimer* learnTimeout = nullptr;
    QTimer* learnPoll = nullptr;
    QShortcut* escape = nullptr;
};

TFormMain::FollowHost& TFormMain::follow() {
    if (!Follow) Follow = std::make_shared<FollowHost>();
    return *Follow;
}

bool TFormMain::FollowingDevice() const { return Follow && Follow->on; }

void TFormMain::BuildFollowMenu() {
    FollowHost& f = follow();
    f.on = korvane::EditorSettings().value(kFollowSettingKey, true).toBool();

    // The two entries come from the menu table; the toggle shows its state.
    f.toggle = menuEntry(u"Menu_Follow_Device_");
    f.toggle->setCheckable(true);
    f.toggle->setChecked(f.on);
    f.learnAction = menuEntry(u"Menu_Learn_Message_");

    f.learnTimeout = new QTimer(this);
    f.learnTimeout->setSingleShot(true);
    f.learnTimeout->setInterval(kLearnTimeoutMs);
    connect(f.learnTimeout, &QTimer::timeout, this, [this] { EndLearning("follow.learn.timeout"); });
    f.learnPoll = new QTimer(this);
    f.learnPoll->setSingleShot(true);
    f.learnPoll->setInterval(int(message::MessageLearner::kPartnerWaitMs) + 5);
    connect(f.learnPoll, &QTimer::timeout, this, [this] {
        if (auto learned = follow().learner.poll(steadyMs())) TakeLearned(*learned);
    });
    f.escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    f.escape->setEnabled(false);
    connect(f.escape, &QShortcut::activated, this, [this] { EndLearning("follow.learn.cancelled"); });
}

void TFormMain::Menu_Follow_Device_Click() {
    FollowHost& f = follow();
    f.on = f.toggle->isChecked();
    korvane::EditorSettings().setValue(kFollowSettingKey, f.on);
    if (f.on) return;
    // Pictures that show a pressed button go dark when following ends.
    for (int n = 0; n < kElementCount; ++n)
        if (TImage* image = Get_EingabeElement_By_Number(n)) image->setLit(false);
}

void TFormMain::FollowConfigurationChanged() {
    if (!Follow) return;
    Follow->stale = true;
}

QString TFormMain::FollowHintLine(int element) const {
    if (!Follow || element < 0 || element >= kElementCount || Follow->lastValue[element].isEmpty()) return {};
    return kHintSeparator + trTextWith("follow.hint.value", language, Follow->lastValue[element]);
}

void TFormMain::FollowShortMessage(std::span<const std::uint8_t> bytes) {
    if (!Follow || bytes.empty()) return;
    FollowHost& f = *Follow;
    const std::size_t size = channelMessageSize(bytes[0]);
    if (size == 0 || bytes.size() < size) return;
    bytes = bytes.first(size);

    if (f.learning) {
        if (auto learned = f.learner.feed(bytes, steadyMs()))
            TakeLearned(*learned);
        else if (f.learner.waiting())
            f.learnPoll->start();
        return;
    }
    if (!f.on || !XMLkonfig || !XMLkonfig->isLoaded()) return;
    if (f.stale) {
        const auto messages = message::configurationMessages(*XMLkonfig, glb_KonfigName.toStdString());
        f.matcher = message::MessageMatcher(messages);
        f.stale = false;
    }
    message::Match match = f.matcher.feed(bytes);
    switch (match.status) {
        case message::Match::Status::None:
            return;
        case message::Match::Status::Ambiguous:
            f.ambiguous = std::move(match.elements);
            f.ambiguousIsNewest = true;
            break;
        case message::Match::Status::One: {
            const int n = match.element;
            f.newest = n;
            f.ambiguousIsNewest = false;
            f.latest[static_cast<std::size_t>(n)] = std::move(match);
            break;
        }
    }
    if (!f.showScheduled) {
        f.showScheduled = true;
        QTimer::singleShot(0, this, [this] { ShowFollowedState(); });
    }
}

void TFormMain::ShowFollowedState() {
    FollowHost& f = follow();
    f.showScheduled = false;
    if (!f.on) {
        f.latest = {};
        return;
    }
    const std::string lang = language.toStdString();
    for (int n = 0; n < kElementCount; ++n) {
        auto& slot = f.latest[static_cast<std::size_t>(n)];
        if (!slot) continue;
        const message::Match m = *std::exchange(slot, std::nullopt);
        TImage* image = Get_EingabeElement_By_Number(n);
        if (!image) continue;
        using Side = message::Match::Side;
        switch (elementKind(n)) {
            case ElementKind::Fader:
                if (m.side == Side::Value) SetFader(n, m.onFourteenBitScale());
                break;
            case ElementKind::Button:
            case ElementKind::JogWheel:
                // Pressed: the left template, or a value above zero.
                image->setLit(m.side == Side::First || m.side == Side::Fixed ||
                              (m.side == Side::Value && m.value > 0));
                break;
            case ElementKind::Encoder:
            case ElementKind::JogShuttle: {
                QString shown = QString::number(m.value);
                if (m.side == Side::First) shown = trText("follow.hint.left", language);
                if (m.side == Side::Second) shown = trText("follow.hint.right", language);
                f.lastValue[static_cast<std::size_t>(n)] = shown;
                // The hint keeps the assignment lines and gets the value as its last one.
                QString hint = image->Hint();
                const QString prefix = kHintSeparator + trTextWith("follow.hint.value", language, QString());
                if (const qsizetype at = hint.indexOf(prefix); at >= 0) hint.truncate(at);
                image->setHint(hint + FollowHintLine(n));
                break;
            }
        }
    }
    if (f.ambiguousIsNewest) {
        QStringList names;
        for (int n : f.ambiguous)
            names << QString::fromStdString(Translate(Wie_lautet_EingabeElementName(n), lang));
        f.ambiguousIsNewest = false;
        f.newest = -1;
        if (GeradeSelektierteEingabeElementNummer >= 0) Deselect();
        statusBar()->showMessage(trTextWith("follow.ambiguous", language, names.join(QStringLiteral(", "))),
                                 kStatusMs);
        return;
    }
    if (f.newest >= 0 && f.newest != GeradeSelektierteEingabeElementNummer)
        Selektiere(Get_EingabeElement_By_Number(f.newest));
    f.newest = -1;
}

void TFormMain::Menu_Learn_Message_Click() {
    FollowHost& f = follow();
    if (f.learning) return;
    if (!PanelShowsMessage) {
        statusBar()->showMessage(trText("follow.learn.noMessage", language), kStatusMs);
        return;
    }
    if (!bMIDIinCreated) {
        statusBar()->showMessage(trText("follow.learn.noInput", language), kStatusMs);
        return;
    }
    f.learning = true;
    f.learner.reset();
    f.escape->setEnabled(true);
    f.learnTimeout->start();
    statusBar()->showMessage(trText("follow.learn.waiting", language));
}

bool TFormMain::Learning() const { return Follow && Follow->learning; }

void TFormMain::EndLearning(std::string_view textKey) {
    FollowHost& f = follow();
    if (!f.learning) return;
    f.learning = false;
    f.learner.reset();
    f.learnTimeout->stop();
    f.learnPoll->stop();
    f.escape->setEnabled(false);
    if (!textKey.empty()) statusBar()->showMessage(trText(textKey, language), kStatusMs);
}

void TFormMain::TakeLearned(const message::TypedMessage& learned) {
    FollowHost& f = follow();
    if (!f.learning) return;
    EndLearning({});
    const message::WrittenTemplates written = message::writeTemplates(learned);
    Edit_MsgLeft->setText(QString::fromStdString(written.left));
    Edit_MsgRight->setText(QString::fromStdString(written.right));
    const int index = written.mode == MODE_7Bit       ? 1
                      : written.mode == MODE_Taster   ? 2
                      : written.mode == MODE_Jogwheel ? 3
                                                      : 0;
    SetRG_ModeItemIndex(index);
    RG_ModeClick();
    const QString label = QString::fromStdString(message::label(learned, language.toStdString()));
    statusBar()->showMessage(trTextWith("follow.learn.done", language, label), kStatusMs);
}
