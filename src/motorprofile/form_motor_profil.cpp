/*
 * Edits the motor profiles of nine faders. A named profile is read from an XML document
 * (XMLkonfig) into MotorProfilTabelle, a table this window does not own. The user changes ten
 * points per fader by dragging the handles in the drawing or by typing in twenty edits, and can
 * send the table to the device as nine packets, one per SendTimer tick. A later burn sends a
 * commit packet. Each real activation reopens the document and loads the remembered profile again.
 * Boxes go through Box, which counts open boxes so that the activation handed back when a box
 * closes keeps unsaved edits. Reading back uses the FetchProfiles hook; ProfilesFetched stores the
 * answer under a new name.
 */
#include "form_motor_profil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QtMath>
#include <chrono>

#include "design_scaler.h"
#include "dialogs.h"
#include "editor_settings.h"
#include "exchange_status.h"
#include "form_midimon.h"
#include "log_class.h"
#include "motor_profile_reading.h"
#include "syx_file.h"
#include "texts.h"
#include "transfer_pacing_settings.h"

using namespace korvane;

namespace {

// Builds the QString from the view's length, so the view does not have to end in a null byte.
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Milliseconds on the steady clock. Here it only measures how long a profile send took, from
// sendStartedMs_ to SendEnded.
std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The store refuses a settings file that is not a plain file (and says so in
// the log); a profile chosen then is simply not remembered.
korvane::EditorSettings openSettings() { return korvane::EditorSettings(); }

// Holds the last chosen profile name. FormActivate reads it with "default" as the fallback, and
// cb_MotorProfileChange writes it on every change.
const QString kSettingsKey = QStringLiteral("Motorprofil/Motorprofil");

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename T>
T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The client area paints the off-screen drawing; everything else on it is
// made of child widgets.
class Client : public QWidget {
public:
    // The form is also this widget's Qt parent, so form_ lives as long as the client does.
    explicit Client(TFormMotorProfil* form) : QWidget(form), form_(form) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // Only the framed block is copied, one pixel inside the frame, so
        // the frame's own lines stay visible around it.
        // The drawing is made at the design's pixels and shown at the
        // window's scale.
        const QRect bevel = korvane::DesignScaler::designGeometry(form_->Bevel1);
        QPainter p(this);
        // Scaling the painter lets the image and rectangle below stay in design pixels while they
        // are shown at the window's scale.
        const qreal f = korvane::DesignScaler::factorOf(this);
        p.scale(f, f);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // With Bevel1 at (288,104) and 277x277, the source is 276x275 pixels from (288,104), drawn
        // at (289,105).
        p.drawImage(QPoint(bevel.left() + 1, bevel.top() + 1), form_->SichtbarBMP,
                    QRect(bevel.left(), bevel.top(), bevel.width() - 1, bevel.height() - 2));
    }

private:
    TFormMotorProfil* form_;
};

}  // namespace

// ---- construction --------------------------------------------------------

TFormMotorProfil::TFormMotorProfil(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FormMotorProfil"));
    // Default drawing colours, set before BuildComponents because the first Neuzeichnen there
    // already uses them.
    FarbeHintergrund = QColor(255, 255, 255);
    FarbeVordergrund = QColor(0, 0, 0);
    FarbeRaster = QColor(204, 204, 204);
    // BuildComponents makes the Client the central widget. takeCentralWidget below then hands that
    // same widget over to the ScaledView.
    BuildComponents();
    // The window's parts are placed for 100 %; the whole client area scales
    // with the window and it opens at a size that fits the screen.
    auto* view = new korvane::ScaledView(takeCentralWidget(), this);
    setCentralWidget(view);
    korvane::fitOnScreen(this, view);
    // Single shot: SendTimerTimer restarts the timer after each packet, so a failed or cancelled
    // send simply never restarts it. bt_SendClick resets the interval for every send.
    SendTimer = named(new QTimer(this), "SendTimer");
    SendTimer->setSingleShot(true);
    SendTimer->setInterval(kPacketPauseMs);
    connect(SendTimer, &QTimer::timeout, this, [this] { SendTimerTimer(); });
    // Runs last because it touches nearly every widget and calls UpdateSendControls, which reads
    // the buttons and the profile list.
    Lokalisierung();
}

TFormMotorProfil::~TFormMotorProfil() = default;

// Creates every widget at fixed design-pixel positions inside a 780x574 client, wires each one to
// its handler, and makes the ten handles and the first drawing.
void TFormMotorProfil::BuildComponents() {
    auto* bar = named(new QMenuBar(this), "MainMenu1");
    setMenuBar(bar);
    Menu_Motorprofil = named(bar->addMenu(QString()), "Menu_Motorprofil");
    Menu_Copy_ = named(Menu_Motorprofil->addAction(QString()), "Menu_Copy_");
    Menu_Save_ = named(Menu_Motorprofil->addAction(QString()), "Menu_Save_");
    Menu_SaveAs_ = named(Menu_Motorprofil->addAction(QString()), "Menu_SaveAs_");
    Menu_Export_Syx_ = named(Menu_Motorprofil->addAction(QString()), "Menu_Export_Syx_");
    Menu_Delete_ = named(Menu_Motorprofil->addAction(QString()), "Menu_Delete_");
    Menu_Motorprofil->addSeparator();
    Menu_Close_ = named(Menu_Motorprofil->addAction(QString()), "Menu_Close_");
    connect(Menu_Copy_, &QAction::triggered, this, [this] { Menu_Copy_Click(); });
    connect(Menu_Save_, &QAction::triggered, this, [this] { Menu_Save_Click(); });
    connect(Menu_SaveAs_, &QAction::triggered, this, [this] { Menu_SaveAs_Click(); });
    connect(Menu_Export_Syx_, &QAction::triggered, this, [this] { Menu_Export_Syx_Click(); });
    connect(Menu_Delete_, &QAction::triggered, this, [this] { Menu_Delete_Click(); });
    connect(Menu_Close_, &QAction::triggered, this, [this] { Menu_Close_Click(); });

    client = named(new Client(this), "client");
    client->resize(780, 574);
    setCentralWidget(client);

    gb_SelectProfile = named(new QGroupBox(client), "gb_SelectProfile");
    gb_SelectProfile->setGeometry(8, 8, 289, 65);
    cb_MotorProfile = named(new QComboBox(gb_SelectProfile), "cb_MotorProfile");
    cb_MotorProfile->setEditable(false);
    cb_MotorProfile->setGeometry(16, 26, 257, 25);
    // activated is emitted only for a user choice, not for setCurrentIndex. Code that changes the
    // selection (FormActivate, ShowStoredProfile, Menu_Delete_Click) therefore calls
    // cb_MotorProfileChange itself.
    connect(cb_MotorProfile, &QComboBox::activated, this, [this](int) { cb_MotorProfileChange(); });

    gb_SendProfile = named(new QGroupBox(client), "gb_SendProfile");
    gb_SendProfile->setGeometry(304, 8, 473, 65);
    bt_Send = named(new QPushButton(gb_SendProfile), "bt_Send");
    bt_Send->setGeometry(24, 24, 81, 25);
    bt_Test = named(new QPushButton(gb_SendProfile), "bt_Test");
    bt_Test->setGeometry(120, 24, 81, 25);
    bt_Burn = named(new QPushButton(gb_SendProfile), "bt_Burn");
    bt_Burn->setGeometry(374, 24, 83, 25);
    // Burn stays disabled until a send has completed; UpdateSendControls ties it to burnReady_.
    bt_Burn->setEnabled(false);
    connect(bt_Send, &QPushButton::clicked, this, [this] { bt_SendClick(); });
    connect(bt_Test, &QPushButton::clicked, this, [this] { bt_TestClick(); });
    connect(bt_Burn, &QPushButton::clicked, this, [this] { bt_BurnClick(); });
    bt_Read = named(new QPushButton(gb_SendProfile), "bt_Read");
    bt_Read->setGeometry(216, 24, 121, 25);
    connect(bt_Read, &QPushButton::clicked, this, [this] { bt_ReadClick(); });

    gb_Faderauswahl = named(new QGroupBox(client), "gb_Faderauswahl");
    gb_Faderauswahl->setGeometry(8, 80, 129, 377);
    // Ten panels 24 px apart. Panels 0 to 8 stand for the faders in their curve colours, and the
    // tenth is the "all" panel. The panels and their captions get this window's event filter, so a
    // press on either one reaches FaderPanelClick.
    for (int i = 0; i < 10; ++i) {
        auto* panel = new QFrame(gb_Faderauswahl);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setGeometry(8, 24 + 24 * i, 113, 25);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Raised);
        panel->setAutoFillBackground(true);
        QPalette pal = panel->palette();
        // The tenth panel has no fader colour and takes the palette's button colour.
        pal.setColor(QPalette::Window, i < 9 ? GetProfilColor(i) : pal.color(QPalette::Button));
        panel->setPalette(pal);
        panel->setCursor(Qt::PointingHandCursor);
        panel->installEventFilter(this);
        Panels[static_cast<std::size_t>(i)] = panel;
        if (i < 9) {
            auto* label = new QLabel(fromUtf8(faderLabel(i)), panel);
            // Label numbers start at 8, so fader 0's label is Label8 and fader 8's is Label16.
            label->setObjectName(QStringLiteral("Label%1").arg(i + 8));
            // The fader's name reads the same in both languages.
            label->setProperty("korvaneData", true);
            label->move(8, 2);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            QPalette lp = label->palette();
            lp.setColor(QPalette::WindowText, Qt::white);
            label->setPalette(lp);
            label->installEventFilter(this);
            FaderLabels[static_cast<std::size_t>(i)] = label;
        } else {
            // Fills the whole tenth panel so any press on it lands on the caption. It shows "-"
            // normally and the copy-to-all text in copy mode.
            Panel10Caption = named(new QLabel(QStringLiteral("-"), panel), "Panel10Caption");
            Panel10Caption->setGeometry(0, 0, 113, 25);
            Panel10Caption->setAlignment(Qt::AlignCenter);
            Panel10Caption->installEventFilter(this);
        }
    }
    rb_ZeigeAlle = named(new QRadioButton(gb_Faderauswahl), "rb_ZeigeAlle");
    rb_ZeigeAlle->setGeometry(8, 276, 113, 21);
    rb_ZeigeSelektierten = named(new QRadioButton(gb_Faderauswahl), "rb_ZeigeSelektierten");
    rb_ZeigeSelektierten->setGeometry(8, 300, 119, 21);
    // The two pairs of radio buttons work as two groups of their own; each
    // click handler turns the other one off as the user expects.
    // "zeige Selektierten" is wider than the fader column at the window's
    // font; a little smaller it fits.
    QFont narrowChoice = rb_ZeigeSelektierten->font();
    // Both captions of the pair are shrunk to 85 % so they keep the same size.
    narrowChoice.setPointSizeF(narrowChoice.pointSizeF() * 0.85);
    rb_ZeigeSelektierten->setFont(narrowChoice);
    rb_ZeigeAlle->setFont(narrowChoice);
    rb_ZeigeAlle->setAutoExclusive(false);
    rb_ZeigeSelektierten->setAutoExclusive(false);
    rb_ZeigeAlle->setChecked(true);
    connect(rb_ZeigeAlle, &QRadioButton::clicked, this, [this] { rb_ZeigeAlleClick(); });
    connect(rb_ZeigeSelektierten, &QRadioButton::clicked, this, [this] { rb_ZeigeSelektiertenClick(); });
    bt_CopyProfile = named(new QPushButton(gb_Faderauswahl), "bt_CopyProfile");
    bt_CopyProfile->setGeometry(8, 336, 113, 25);
    connect(bt_CopyProfile, &QPushButton::clicked, this, [this] { bt_CopyProfileClick(); });

    Bevel2 = named(new QFrame(client), "Bevel2");
    Bevel2->setGeometry(144, 85, 449, 372);
    Bevel2->setFrameShape(QFrame::Box);
    Bevel2->setFrameShadow(QFrame::Sunken);
    pn_Editor = named(new QLabel(client), "pn_Editor");
    pn_Editor->setGeometry(152, 78, 49, 15);
    pn_Editor->setAlignment(Qt::AlignCenter);
    pn_Editor->setAutoFillBackground(true);
    Bevel1 = named(new QFrame(client), "Bevel1");
    Bevel1->setGeometry(288, 104, 277, 277);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // The frame only draws its lines; the drawing shows through it.
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stands in the empty drawing while no profile is loaded.
    lb_NoProfile = named(new QLabel(client), "lb_NoProfile");
    // Sits inside Bevel1 with 12 px left and right and 70 px down from its top. For Bevel1 at
    // (288,104), 277 wide, that is (300,174), 253x120.
    lb_NoProfile->setGeometry(Bevel1->x() + 12, Bevel1->y() + 70, Bevel1->width() - 24, 120);
    lb_NoProfile->setWordWrap(true);
    lb_NoProfile->setAlignment(Qt::AlignCenter);
    lb_NoProfile->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette warning = lb_NoProfile->palette();
    warning.setColor(QPalette::WindowText, QColor(176, 0, 0));
    lb_NoProfile->setPalette(warning);

    lb_YAchse = named(new QLabel(client), "lb_YAchse");
    lb_YAchse->setGeometry(202, 104, 84, 34);
    lb_YAchse->setWordWrap(true);
    lb_YAchse->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lb_XAchse = named(new QLabel(client), "lb_XAchse");
    lb_XAchse->setGeometry(476, 384, 110, 17);
    rb_monoton = named(new QRadioButton(client), "rb_monoton");
    rb_monoton->setGeometry(148, 360, 138, 21);
    rb_beliebig = named(new QRadioButton(client), "rb_beliebig");
    rb_beliebig->setGeometry(148, 384, 138, 21);
    // The captions have to fit between the frame's left edge and the
    // drawing area, in both languages.
    QFont narrow = rb_monoton->font();
    narrow.setPointSizeF(narrow.pointSizeF() * 0.85);
    // The same 85 % font goes to the y-axis caption and both curve-mode buttons.
    for (QWidget* tight : {static_cast<QWidget*>(lb_YAchse), static_cast<QWidget*>(rb_monoton),
                           static_cast<QWidget*>(rb_beliebig)})
        tight->setFont(narrow);
    rb_monoton->setAutoExclusive(false);
    rb_beliebig->setAutoExclusive(false);
    rb_monoton->setChecked(true);
    connect(rb_monoton, &QRadioButton::clicked, this, [this] { rb_monotonClick(); });
    connect(rb_beliebig, &QRadioButton::clicked, this, [this] { rb_beliebigClick(); });

    // The two columns' heading reads as one phrase, difference against
    // speed. As the titles of the two narrow boxes its halves ran together
    // and the second one ran into the window's edge, so it stands above
    // both boxes, one half a line, centred over the pair.
    lb_TabelleKopf1 = named(new QLabel(client), "lb_TabelleKopf1");
    // Both halves of the heading sit centred over the two table boxes, which together span x 600
    // to 777.
    lb_TabelleKopf1->setGeometry(600, 78, 177, 17);
    lb_TabelleKopf2 = named(new QLabel(client), "lb_TabelleKopf2");
    lb_TabelleKopf2->setGeometry(600, 95, 177, 17);
    for (QLabel* heading : {lb_TabelleKopf1, lb_TabelleKopf2}) heading->setAlignment(Qt::AlignCenter);
    gb_TabelleLinks = named(new QGroupBox(client), "gb_TabelleLinks");
    gb_TabelleLinks->setGeometry(600, 114, 81, 343);
    gb_TabelleRechts = named(new QGroupBox(client), "gb_TabelleRechts");
    gb_TabelleRechts->setGeometry(680, 114, 97, 343);
    // Twenty edits in ten rows. Even indices go in the left box and hold differences; odd indices
    // go in the right box and hold speed steps. The row (i / 2) is stored as "tag", and EditChange
    // turns it into point 9 - row. For example, Edit1 and Edit2 form row 0, which is point 9.
    for (int i = 0; i < 20; ++i) {
        const int row = i / 2;
        auto* edit = new QLineEdit(i % 2 == 0 ? gb_TabelleLinks : gb_TabelleRechts);
        edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        edit->setGeometry(16, 24 + 24 * row, 49, 21);
        edit->setProperty("tag", row);
        edit->setEnabled(false);
        // textChanged also fires for setText from code. EditChange returns at once unless
        // editHandlerAttached_ is set, so filling the edits does not write back into the table.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { EditChange(edit); });
        Edits[static_cast<std::size_t>(i)] = edit;
    }

    gb_Positionierzeit = named(new QGroupBox(client), "gb_Positionierzeit");
    gb_Positionierzeit->setGeometry(8, 464, 769, 105);
    lb_Formel = named(new QLabel(gb_Positionierzeit), "lb_Formel");
    lb_Formel->setGeometry(16, 22, 360, 17);
    Label6 = named(new QLabel(QStringLiteral("tot"), gb_Positionierzeit), "Label6");
    // The subscript of the formula's t, a symbol in both languages.
    Label6->setProperty("korvaneData", true);
    QFont small = Label6->font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    Label6->setFont(small);
    Label6->setGeometry(24, 30, 24, 13);
    lb_Faktor = named(new QLabel(gb_Positionierzeit), "lb_Faktor");
    lb_Faktor->setGeometry(16, 48, 96, 21);
    lb_Faktor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edFaktor = named(new QLineEdit(gb_Positionierzeit), "edFaktor");
    edFaktor->setGeometry(116, 48, 49, 21);
    lb_Konstante = named(new QLabel(gb_Positionierzeit), "lb_Konstante");
    lb_Konstante->setGeometry(176, 48, 80, 21);
    lb_Konstante->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edKonstante = named(new QLineEdit(gb_Positionierzeit), "edKonstante");
    edKonstante->setGeometry(260, 48, 49, 21);
    lb_PosZeitInfo = named(new QLabel(gb_Positionierzeit), "lb_PosZeitInfo");
    lb_PosZeitInfo->setGeometry(336, 18, 417, 80);
    lb_PosZeitInfo->setWordWrap(true);
    lb_PosZeitInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The ten handles and the drawing exist for the whole life of the
    // window; showing it only sets them up again.
    PositionsOffsetX = Bevel1->x() + OffsetLinks;
    PositionsOffsetY = Bevel1->y() + OffsetOben;
    for (int i = 0; i < kMotorPointCount; ++i) {
        // One handle per point, index i. The two corners passed lie 256 design pixels apart in x
        // and in y from the drawing's offset.
        ProfilPunkte[static_cast<std::size_t>(i)] = std::make_unique<TVerschiebbarerPunkt>(
            this, QPoint(0, 0), i, i != 0, true, QPoint(PositionsOffsetX, PositionsOffsetY + 256),
            QPoint(PositionsOffsetX + 256, PositionsOffsetY));
    }
    // The off-screen image has the client's design size and the window colour, so
    // Client::paintEvent has something to copy before any profile is loaded.
    SichtbarBMP = QImage(client->size(), QImage::Format_RGB32);
    SichtbarBMP.fill(palette().color(QPalette::Window));
    Neuzeichnen();
}

// Looks up a text key in the current user-interface language.
QString TFormMotorProfil::txt(const char* key) const {
    return fromUtf8(text(key, uiLanguage().toStdString()));
}

// Sets every caption from the text table, in "en" or otherwise "de".
void TFormMotorProfil::Lokalisierung() {
    const std::string lang = uiLanguage().toStdString();
    // Any other code than the two of the table keeps the captions as they are.
    if (lang != "de" && lang != "en") {
        if (windowTitle().isEmpty()) setWindowTitle(fromUtf8(text("main.TFormMotorProfil", "de")));
        if (!Menu_Motorprofil->title().isEmpty()) return;
    }
    const std::string use = (lang == "en") ? "en" : "de";
    auto t = [&use](const char* key) { return fromUtf8(text(key, use)); };
    setWindowTitle(t("main.TFormMotorProfil"));
    Menu_Motorprofil->setTitle(t("motor.Menu_Motorprofil"));
    Menu_Copy_->setText(t("motor.Menu_Copy_"));
    Menu_Save_->setText(t("motor.Menu_Save_"));
    Menu_SaveAs_->setText(t("motor.Menu_SaveAs_"));
    Menu_Export_Syx_->setText(t("syx.menu.motorExport"));
    Menu_Delete_->setText(t("motor.Menu_Delete_"));
    Menu_Close_->setText(t("motor.Menu_Close_"));
    gb_SelectProfile->setTitle(t("motor.gb_SelectProfile"));
    gb_SendProfile->setTitle(t("motor.gb_SendProfile"));
    bt_Send->setText(t("motor.bt_Send"));
    bt_Test->setText(t("motor.bt_Test"));
    bt_Burn->setText(t("motor.bt_Burn"));
    bt_Read->setText(t("motor.bt_Read"));
    gb_Faderauswahl->setTitle(t("motor.gb_Faderauswahl"));
    rb_ZeigeAlle->setText(t("motor.rb_ZeigeAlle"));
    rb_ZeigeSelektierten->setText(t("motor.rb_ZeigeSelektierten"));
    pn_Editor->setText(t("motor.pn_Editor"));
    lb_YAchse->setText(t("motor.lb_YAchse"));
    lb_XAchse->setText(t("motor.lb_XAchse"));
    rb_monoton->setText(t("motor.rb_monoton"));
    rb_beliebig->setText(t("motor.rb_beliebig"));
    lb_TabelleKopf1->setText(t("motor.gb_TabelleLinks"));
    lb_TabelleKopf2->setText(t("motor.gb_TabelleRechts"));
    gb_Positionierzeit->setTitle(t("motor.gb_Positionierzeit"));
    lb_Formel->setText(t("motor.lb_Formel"));
    lb_Faktor->setText(t("motor.lb_Faktor"));
    lb_Konstante->setText(t("motor.lb_Konstante"));
    lb_PosZeitInfo->setText(t("motor.lb_PosZeitInfo"));
    // The copy button and the last panel keep their copy-mode meaning.
    bt_CopyProfile->setText(t(bProfilKopieren ? "motor.cancelCopy" : "motor.copyProfile"));
    Panel10Caption->setText(bProfilKopieren ? t("motor.copyToAll") : QStringLiteral("-"));
    // Also puts the no-profile hint, which is text too, into the new language.
    UpdateSendControls();
}

void TFormMotorProfil::setProfileTable(TMotorProfilTabelle* table) {
    // The pending packets were built from the old table, so a running send is stopped before the
    // pointer changes.
    CancelSend();
    MotorProfilTabelle = table;
    // The new table holds nothing yet. The next activation loads it, also
    // when a box of this window gave the focus to another window and the
    // activation it was to hand back never came.
    deactivatedForBox_ = false;
    SetProfileLoaded(false);
    Profilnummer = -1;
    ZeigeProfil(-1);
}

// ---- window events -------------------------------------------------------

template <typename F>
auto TFormMotorProfil::Box(F&& show) {
    // Counts open boxes for event(). Leave's destructor lowers the count however show ends,
    // including by an exception, so boxDepth_ stays balanced.
    ++boxDepth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{boxDepth_};
    // Returns whatever show returns: nothing, a bool answer or an optional text, as the callers
    // use it.
    return show(dialogs());
}

bool TFormMotorProfil::event(QEvent* e) {
    // A deactivation while a box of this window is open marks that the next activation is the box
    // handing focus back.
    if (e->type() == QEvent::WindowDeactivate && boxDepth_ > 0) deactivatedForBox_ = true;
    if (e->type() == QEvent::WindowActivate) {
        // Closing one of this window's boxes hands the activation back; that
        // is no new activation and must not drop the user's edits.
        if (deactivatedForBox_) {
            deactivatedForBox_ = false;
        } else if (boxDepth_ == 0) {
            // Only a real activation with no box open reloads. An activation while a box is still
            // open is ignored.
            FormActivate();
        }
    }
    return QMainWindow::event(e);
}

void TFormMotorProfil::showEvent(QShowEvent* e) {
    // Runs before the base class so positions and view choices are reset before the window
    // appears.
    FormShow();
    QMainWindow::showEvent(e);
}

void TFormMotorProfil::FormShow() {
    const QRect bevel = korvane::DesignScaler::designGeometry(Bevel1);
    PositionsOffsetX = bevel.x() + OffsetLinks;
    PositionsOffsetY = bevel.y() + OffsetOben;
    // Reset on every show. QuantisierungY 32 is the unit of the speed edits: a stored speed of 256
    // shows as 8, and a typed 8 stores 256.
    QuantisierungX = 1;
    QuantisierungY = 32;
    bZeigeAuchInaktiveKurven = true;
    rb_ZeigeAlle->setChecked(true);
    rb_ZeigeSelektierten->setChecked(false);
    // Centres the frame on its screen's available area; with no screen the position stays as it
    // is.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFormMotorProfil::closeEvent(QCloseEvent* e) {
    // Closing ends a send, with a cancel box if still visible. It also stops waiting for a read,
    // so a late ProfilesFetched finds reading_ false and drops the result.
    CancelSend();
    if (reading_) SetReading(false);
    QMainWindow::closeEvent(e);
}

void TFormMotorProfil::hideEvent(QHideEvent* e) {
    // A window the program hides sends nothing more; one the user only
    // minimises goes on sending.
    if (!e->spontaneous()) {
        CancelSend();
        if (reading_) SetReading(false);
    }
    // Any drag in progress ends with the hide, so the next showing does not start halfway through
    // a move.
    bMouseMoveInProgress = false;
    QMainWindow::hideEvent(e);
}

bool TFormMotorProfil::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        // The caption covers part of its panel, so a press on either one counts for fader i.
        // Presses with other buttons are consumed and do nothing.
        for (int i = 0; i < 10; ++i) {
            const QObject* panel = Panels[static_cast<std::size_t>(i)];
            const QObject* label = i < 9 ? static_cast<QObject*>(FaderLabels[static_cast<std::size_t>(i)])
                                         : static_cast<QObject*>(Panel10Caption);
            if (watched == panel || watched == label) {
                if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) FaderPanelClick(i);
                return true;
            }
        }
    }
    // Mouse events on a handle's image go to that handle. Other events fall through to the base
    // filter.
    for (const auto& punkt : ProfilPunkte) {
        if (!punkt || watched != punkt->EmbeddedImage) continue;
        auto* me = static_cast<QMouseEvent*>(e);
        switch (e->type()) {
            case QEvent::MouseButtonPress: {
                // The drag works in the drawing's design pixels, whatever
                // the window's scale.
                const QPointF grabbed = me->position() / korvane::DesignScaler::factorOf(client);
                punkt->ImageMouseDown(me->button(), qFloor(grabbed.x()), qFloor(grabbed.y()));
                return true;
            }
            case QEvent::MouseMove: {
                // A move is first mapped into client coordinates, so the handle gets a client
                // design position, unlike the image-local position it got on the press.
                const QPointF at = QPointF(punkt->EmbeddedImage->mapTo(client, me->position().toPoint())) /
                                   korvane::DesignScaler::factorOf(client);
                punkt->ImageMouseMove(at.toPoint());
                return true;
            }
            case QEvent::MouseButtonRelease:
                punkt->ImageMouseUp();
                return true;
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---- profile document ----------------------------------------------------

QString TFormMotorProfil::CurrentProfileName() const { return cb_MotorProfile->currentText(); }

// Does nothing for a good status. Otherwise it logs the message and shows it in a box, both in the
// user-interface language.
void TFormMotorProfil::ShowDocumentFailure(const DocumentStatus& st) {
    if (st.ok()) return;
    const std::string message = st.message(uiLanguage().toStdString());
    LogError("motor profile document: " + message);
    Box([&](Dialogs& d) { d.error(fromUtf8(message)); });
}

bool TFormMotorProfil::OpenDocument() {
    // Opens DocumentFile afresh on each call; a failure is shown before returning false.
    const DocumentStatus st = XMLkonfig.open(DocumentFile.toStdString());
    if (!st.ok()) {
        ShowDocumentFailure(st);
        return false;
    }
    return true;
}

void TFormMotorProfil::FormActivate() {
    // Clears the selection and the edits first. Every real activation starts from the file, so
    // edits that were not saved are dropped here.
    Profilnummer = -1;
    ZeigeProfil(-1);
    // No fader is selected any more, so copy mode has nothing to copy from.
    EndCopyMode();
    documentRead_ = OpenDocument();
    if (!documentRead_) {
        // The tree of an earlier reading is no longer what the file holds:
        // nothing may be listed from it or written back over the file.
        cb_MotorProfile->clear();
        SetProfileLoaded(false);
        return;
    }
    XML_HoleMotorProfile();
    const QString remembered = openSettings().value(kSettingsKey, QStringLiteral("default")).toString();
    // A remembered name no longer in the list gives index -1. cb_MotorProfileChange then finds no
    // profile and marks the table as not loaded.
    cb_MotorProfile->setCurrentIndex(
        cb_MotorProfile->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive));
    cb_MotorProfileChange();
}

void TFormMotorProfil::XML_HoleMotorProfile() {
    // Without a file name, or when the reload fails, the list is still filled from a tree loaded
    // earlier; with no tree at all it stays as it was.
    if (XMLkonfig.fileName().empty() || !XMLkonfig.reload().ok()) {
        if (!XMLkonfig.isLoaded()) return;
    }
    // Keeps the list's signals quiet while clear and addItem refill it.
    QSignalBlocker block(cb_MotorProfile);
    cb_MotorProfile->clear();
    for (const std::string& name : XMLkonfig.profileNames()) cb_MotorProfile->addItem(fromUtf8(name));
    // Picks the first entry or none; callers choose the real entry afterwards.
    cb_MotorProfile->setCurrentIndex(cb_MotorProfile->count() > 0 ? 0 : -1);
}

void TFormMotorProfil::XMLProfilLaden(pugi::xml_node xml_Node_Message) {
    if (!xml_Node_Message || !MotorProfilTabelle) return;
    // Fills the shared table from the node and returns the positioning time, which goes into the
    // fields and both edits.
    const PositioningTime time = MotorProfileDocument::XMLProfilLaden(xml_Node_Message, *MotorProfilTabelle);
    TotzeitFaktor = time.TotzeitFaktor;
    TotzeitKonstante = time.TotzeitKonstante;
    edFaktor->setText(QString::number(TotzeitFaktor));
    edKonstante->setText(QString::number(TotzeitKonstante));
    SetProfileLoaded(true);
    // After a load no fader is chosen, and the editor shows the curves with empty, disabled edits.
    Profilnummer = -1;
    ZeigeProfil(-1);
}

void TFormMotorProfil::cb_MotorProfileChange() {
    const QString name = CurrentProfileName();
    // A missing document gives a null node, which leads to the not-loaded branch.
    const pugi::xml_node profile =
        DocumentReady() ? XMLkonfig.Finde_XML_ProfilByName(name.toStdString()) : pugi::xml_node();
    if (profile && MotorProfilTabelle) {
        XMLProfilLaden(profile);
    } else {
        // What the table holds now is not the profile the list names.
        SetProfileLoaded(false);
        Profilnummer = -1;
        ZeigeProfil(-1);
    }
    // The name is remembered even when no profile could be loaded, and that includes an empty
    // name.
    openSettings().setValue(kSettingsKey, name);
}

void TFormMotorProfil::SetProfileLoaded(bool loaded) {
    profileLoaded_ = loaded;
    UpdateSendControls();
}

void TFormMotorProfil::UpdateSendControls() {
    // Send and test need a loaded profile and a table. Send also waits for any send and read, and
    // burn needs a completed send.
    const bool loaded = profileLoaded_ && MotorProfilTabelle;
    bt_Send->setEnabled(loaded && !sendInProgress() && !reading_);
    bt_Test->setEnabled(loaded);
    bt_Burn->setEnabled(loaded && burnReady_ && !sendInProgress());
    // The hint names the first reason that applies: no document, then an empty list, then no
    // profile chosen.
    const char* why = !DocumentReady()                ? "profile.noDocument"
                      : cb_MotorProfile->count() == 0 ? "profile.noProfiles"
                                                      : "profile.noneChosen";
    lb_NoProfile->setText(loaded ? QString() : txt(why));
    lb_NoProfile->setVisible(!loaded);
}

void TFormMotorProfil::SelectEntries(const QString& name) {
    // With the same name twice in the list the last one ends up chosen.
    for (int i = 0; i < cb_MotorProfile->count(); ++i)
        if (cb_MotorProfile->itemText(i) == name) cb_MotorProfile->setCurrentIndex(i);
}

void TFormMotorProfil::Menu_Save_Click() {
    // Saves only a profile that was loaded into a table. The positioning time is stored as typed
    // in the two edits.
    if (!DocumentReady() || !MotorProfilTabelle || !profileLoaded_) return;
    const QString name = CurrentProfileName();
    if (name ==
        QLatin1String(kReservedProfileName.data(), static_cast<qsizetype>(kReservedProfileName.size()))) {
        // This refusal text is looked up in "de" whatever the user-interface language is.
        Box([&](Dialogs& d) { d.message(fromUtf8(text("motor.saveDefaultRefused", "de"))); });
        // Nothing to write: the file stays exactly as it is.
        XMLkonfig.reload();
        return;
    }
    ShowDocumentFailure(XMLkonfig.saveProfile(name.toStdString(), *MotorProfilTabelle,
                                              edFaktor->text().toStdString(),
                                              edKonstante->text().toStdString()));
}

std::optional<QString> TFormMotorProfil::AskProfileName(const char* captionKey, const char* labelKey,
                                                        const QString& overwriteQuestion,
                                                        const QString& source, bool& exists) {
    const auto answer = Box([&](Dialogs& d) {
        // Caption and label are looked up in "de" whatever the user-interface language is.
        return d.prompt(fromUtf8(text(captionKey, "de")), fromUtf8(text(labelKey, "de")), QString());
    });
    // Returns nullopt when the user cancels, when the name breaks a rule, or when they decline to
    // overwrite. exists is set only once the name has passed those checks.
    if (!answer) return std::nullopt;
    const std::string typed = answer->toStdString();
    // An empty key means the typed name is acceptable. Otherwise the key names the rule that was
    // broken, and the message carries the typed name.
    if (const std::string_view problem = profileNameProblem(typed); !problem.empty()) {
        const std::string message = textWith(problem, uiLanguage().toStdString(), typed);
        Box([&](Dialogs& d) { d.error(fromUtf8(message)); });
        return std::nullopt;
    }
    if (!source.isEmpty() && *answer == source) {
        // Overwriting the source would delete it before it is copied.
        Box([&](Dialogs& d) { d.error(txt("motor.copyOntoItself")); });
        return std::nullopt;
    }
    // Only an exact, case-sensitive match with a listed name counts as an existing profile.
    exists = cb_MotorProfile->findText(*answer, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    if (exists && !Box([&](Dialogs& d) { return d.question(overwriteQuestion); })) return std::nullopt;
    return answer;
}

void TFormMotorProfil::ShowStoredProfile(const DocumentStatus& st, const QString& name) {
    if (!st.ok()) {
        // The file is as it was; the curves the user edited stay on screen.
        ShowDocumentFailure(st);
        return;
    }
    // After a successful store the list is read again, the new name is chosen, and its profile is
    // loaded into the table in place of the curves on screen.
    XML_HoleMotorProfile();
    SelectEntries(name);
    cb_MotorProfileChange();
}

void TFormMotorProfil::Menu_SaveAs_Click() {
    if (!DocumentReady() || !MotorProfilTabelle || !profileLoaded_) return;
    bool exists = false;
    // Nothing is written before a valid name and any overwrite answer are in. exists then tells
    // saveProfileAs whether to replace the profile.
    const std::optional<QString> name =
        AskProfileName("motor.saveAsCaption", "motor.saveAsLabel", fromUtf8(text("motor.overwrite", "de")),
                       QString(), exists);
    if (!name) return;
    ShowStoredProfile(
        XMLkonfig.saveProfileAs(name->toStdString(), *MotorProfilTabelle, edFaktor->text().toStdString(),
                                edKonstante->text().toStdString(), exists),
        *name);
}

void TFormMotorProfil::Menu_Export_Syx_Click() {
    // Export needs only a loaded table; it does not use the document.
    if (!MotorProfilTabelle || !profileLoaded_) return;
    const std::string lang = uiLanguage().toStdString();
    // A value that does not fit a byte stops the export before any packet is built. The box names
    // the fader, the point counted from 1, the kind and the value.
    if (const auto bad = firstValueOutsideByte(*MotorProfilTabelle)) {
        const std::string what(text(bad->speed ? "motor.value.speed" : "motor.value.difference", lang));
        const std::string message = textWithAll(
            "motor.valueOutsideByte", lang,
            {faderLabel(bad->fader), std::to_string(bad->point + 1), what, std::to_string(bad->value)});
        Box([&](Dialogs& d) { d.error(fromUtf8(message)); });
        return;
    }
    // The packets the send button would send now: the table with its
    // unsaved edits and the positioning time as typed.
    const ByteString bytes = packetsSyx(
        MotorProfilePackets(*MotorProfilTabelle, positioningTimeByte(edFaktor->text().toStdString()),
                            positioningTimeByte(edKonstante->text().toStdString())));
    // On the first export the suggested folder is the document's folder; after that it is the
    // folder of the last chosen file.
    if (SyxFolder.isEmpty()) SyxFolder = QString::fromStdString(XMLkonfig.fileName().parent_path().string());
    QString name = CurrentProfileName();
    // A slash in a profile name would add a folder level to the suggested file, so "a/b" is
    // suggested as "a_b.syx".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const auto chosen = Box([&](Dialogs& d) {
        return d.saveFile(txt("syx.motor.caption"),
                          SyxFolder + QLatin1Char('/') + name + QStringLiteral(".syx"), txt("syx.filter"));
    });
    if (!chosen) return;
    QString path = *chosen;
    // ".syx" is added only when the chosen name has no suffix at all.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".syx");
    SyxFolder = QFileInfo(path).absolutePath();
    if (const std::string why = writeSyxFile(path.toStdString(), bytes); !why.empty()) {
        Box([&](Dialogs& d) {
            d.error(fromUtf8(textWithAll("syx.writeFailed", lang, {path.toStdString(), why})));
        });
        return;
    }
    Box([&](Dialogs& d) {
        // The success box gives the number of bytes written.
        d.info(fromUtf8(textWith("syx.motorExported", lang, std::to_string(bytes.size()))));
    });
}

void TFormMotorProfil::Menu_Copy_Click() {
    if (!DocumentReady()) return;
    const QString source = CurrentProfileName();
    // With no profile chosen there is nothing to copy from.
    if (source.isEmpty()) return;
    bool exists = false;
    const std::optional<QString> name =
        AskProfileName("motor.copyCaption", "motor.copyLabel", txt("motor.overwrite"), source, exists);
    if (!name) return;
    // Copies in the document the profile stored under the source name, not the edits on screen.
    ShowStoredProfile(XMLkonfig.copyProfile(source.toStdString(), name->toStdString(), exists), *name);
}

void TFormMotorProfil::Menu_Delete_Click() {
    if (!DocumentReady()) return;
    const QString name = CurrentProfileName();
    if (name ==
        QLatin1String(kReservedProfileName.data(), static_cast<qsizetype>(kReservedProfileName.size()))) {
        // The reserved profile cannot be deleted; the text is looked up in "de".
        Box([&](Dialogs& d) { d.message(fromUtf8(text("motor.deleteDefaultRefused", "de"))); });
        return;
    }
    const QString question = fromUtf8(textWith("motor.deleteQuestion", "de", name.toStdString()));
    if (!Box([&](Dialogs& d) { return d.question(question); })) return;
    // The document is changed only after the user agreed. A failure leaves the list and the table
    // as they were.
    const DocumentStatus st = XMLkonfig.XML_LoescheMotorProfil(name.toStdString());
    if (!st.ok()) {
        ShowDocumentFailure(st);
        return;
    }
    XML_HoleMotorProfile();
    // After a delete the first remaining profile is chosen and loaded, or none if the list is
    // empty.
    cb_MotorProfile->setCurrentIndex(cb_MotorProfile->count() > 0 ? 0 : -1);
    cb_MotorProfileChange();
}

void TFormMotorProfil::Menu_Close_Click() { close(); }

// ---- curve editor --------------------------------------------------------

QColor TFormMotorProfil::GetProfilColor(int Profilnummer) {
    // One colour per fader, in panel order. An index outside 0 to 8 gets black.
    static const QColor colours[kMotorFaderCount] = {
        QColor(255, 0, 0),   QColor(255, 204, 0), QColor(0, 217, 0),
        QColor(0, 128, 0),   QColor(0, 0, 255),   QColor(166, 202, 240),
        QColor(232, 0, 232), QColor(128, 0, 128), QColor(128, 128, 64),
    };
    if (Profilnummer < 0 || Profilnummer >= kMotorFaderCount) return QColor(0, 0, 0);
    return colours[Profilnummer];
}

void TFormMotorProfil::ZeigeProfil(int n) {
    // With no fader chosen, or no table, the edits are emptied and disabled. The drawing is still
    // redrawn below.
    if (n == -1 || !MotorProfilTabelle) {
        EditOnChangeToNIL();
        ClearEdits();
    } else {
        // Loads the handles from the table first. The edits are then filled with the handler
        // detached, so their textChanged does not write back, and enabled again.
        LeseProfilPunkteAusArray(n);
        EditOnChangeToNIL();
        TabelleVollstaendigAusgeben();
        EditOnChangeActivate();
    }
    Neuzeichnen();
}

void TFormMotorProfil::ClearEdits() {
    // Keeps the attachment flag as it was, so emptying the edits writes nothing and a caller's
    // state survives.
    const bool attached = editHandlerAttached_;
    editHandlerAttached_ = false;
    for (QLineEdit* edit : Edits) {
        edit->clear();
        edit->setEnabled(false);
    }
    editHandlerAttached_ = attached;
}

void TFormMotorProfil::EditOnChangeActivate() {
    for (QLineEdit* edit : Edits) edit->setEnabled(true);
    editHandlerAttached_ = true;
}

void TFormMotorProfil::EditOnChangeToNIL() { editHandlerAttached_ = false; }

// Writes both values of the edited row into the chosen fader's entry of the table. It then reshows
// everything from the table.
void TFormMotorProfil::EditChange(QLineEdit* sender) {
    if (!editHandlerAttached_ || !MotorProfilTabelle || Profilnummer < 0 || Profilnummer >= kMotorFaderCount)
        return;
    const int row = sender->property("tag").toInt();
    // Rows count from the top, points from the bottom: row 0 is point 9 and row 9 is point 0.
    const auto point = static_cast<std::size_t>(9 - row);
    QLineEdit* left = Edits[static_cast<std::size_t>(2 * row)];
    QLineEdit* right = Edits[static_cast<std::size_t>(2 * row + 1)];
    auto& entry = MotorProfilTabelle->MotorProfile[static_cast<std::size_t>(Profilnummer)];
    // Text that does not parse as an integer is stored as a difference of 256.
    entry.Differenz[point] = parseInteger(left->text().toStdString()).value_or(256);
    // A typed step beyond what 32 bits hold in speed units is kept as the
    // largest that fits rather than wrapping into a plausible value.
    const std::int64_t step = parseInteger(right->text().toStdString()).value_or(8);
    entry.Geschwindigkeit[point] =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(step * QuantisierungY, INT32_MIN, INT32_MAX));
    // Reshowing rewrites both edits of every row from the table, so the typed text is replaced by
    // the parsed value, for example "007" by "7".
    ZeigeProfil(Profilnummer);
}

void TFormMotorProfil::WertePaarInEditsAusgeben(int Nummer, int x, int y) {
    // With no fader chosen there is nothing to show, and all edits are emptied instead.
    if (Profilnummer < 0) {
        ClearEdits();
        return;
    }
    const int row = 9 - Nummer;
    Edits[static_cast<std::size_t>(2 * row)]->setText(QString::number(x));
    // Integer division by QuantisierungY: a speed of 100 shows as 3 at 32, and a speed written
    // back that way becomes 96.
    Edits[static_cast<std::size_t>(2 * row + 1)]->setText(QString::number(y / QuantisierungY));
}

void TFormMotorProfil::TabelleVollstaendigAusgeben() {
    if (Profilnummer < 0 || !MotorProfilTabelle) return;
    const auto& entry = MotorProfilTabelle->MotorProfile[static_cast<std::size_t>(Profilnummer)];
    for (int i = 0; i < kMotorPointCount; ++i)
        WertePaarInEditsAusgeben(i, entry.Differenz[static_cast<std::size_t>(i)],
                                 entry.Geschwindigkeit[static_cast<std::size_t>(i)]);
}

// Leaves copy mode and puts the button and the tenth panel back to their usual captions.
void TFormMotorProfil::EndCopyMode() {
    bProfilKopieren = false;
    bt_CopyProfile->setText(txt("motor.copyProfile"));
    Panel10Caption->setText(QStringLiteral("-"));
}

// Panels 0 to 8 choose a fader; in copy mode they first copy the chosen fader's curve onto that
// fader. Panel 9 copies to all (target -1) in copy mode, and otherwise clears the choice and shows
// all curves. A press on the fader already chosen changes nothing but the redraw.
void TFormMotorProfil::FaderPanelClick(int index) {
    // Curves that were never loaded are not there to choose or edit.
    if (!profileLoaded_) return;
    if (index >= 0 && index < kMotorFaderCount && index != Profilnummer) {
        if (bProfilKopieren) {
            // The source is the fader chosen before the press; the target then becomes the chosen
            // fader.
            if (MotorProfilTabelle) CopyProfile(*MotorProfilTabelle, Profilnummer, index);
            EndCopyMode();
        }
        Profilnummer = index;
        GewaehlterFader = fromUtf8(faderLabel(index));
    } else if (index == 9) {
        if (bProfilKopieren) {
            if (MotorProfilTabelle) CopyProfile(*MotorProfilTabelle, Profilnummer, -1);
            EndCopyMode();
        } else {
            // rb_ZeigeAlleClick also redraws, which ZeigeProfil below does once more.
            if (!rb_ZeigeAlle->isChecked()) {
                rb_ZeigeAlle->setChecked(true);
                rb_ZeigeAlleClick();
            }
            rb_ZeigeSelektierten->setChecked(false);
            Profilnummer = -1;
        }
    }
    ZeigeProfil(Profilnummer);
}

void TFormMotorProfil::bt_CopyProfileClick() {
    // Copy mode needs a source, so with no fader chosen the user is told and nothing changes.
    if (Profilnummer < 0) {
        Box([&](Dialogs& d) { d.error(txt("motor.copyNothingSelected")); });
        return;
    }
    if (bProfilKopieren) {
        EndCopyMode();
        return;
    }
    bt_CopyProfile->setText(txt("motor.cancelCopy"));
    Panel10Caption->setText(txt("motor.copyToAll"));
    bProfilKopieren = true;
}

void TFormMotorProfil::rb_ZeigeAlleClick() {
    rb_ZeigeAlle->setChecked(true);
    rb_ZeigeSelektierten->setChecked(false);
    bZeigeAuchInaktiveKurven = true;
    ZeigeProfil(Profilnummer);
}

void TFormMotorProfil::rb_ZeigeSelektiertenClick() {
    rb_ZeigeSelektierten->setChecked(true);
    rb_ZeigeAlle->setChecked(false);
    bZeigeAuchInaktiveKurven = false;
    ZeigeProfil(Profilnummer);
}

void TFormMotorProfil::rb_monotonClick() {
    // The curve-mode buttons only switch their checked state here; they are a pair of their own.
    rb_monoton->setChecked(true);
    rb_beliebig->setChecked(false);
}

void TFormMotorProfil::rb_beliebigClick() {
    rb_beliebig->setChecked(true);
    rb_monoton->setChecked(false);
}

// ---- sending -------------------------------------------------------------

void TFormMotorProfil::bt_SendClick() {
    // Clicks while a send or read runs, or with no loaded table, are ignored without a box.
    if (sendInProgress() || reading_ || !MotorProfilTabelle || !profileLoaded_) return;
    // The SendBytes hook comes first; otherwise the monitor's output port must exist.
    const bool canSend = SendBytes || (FormMIDIMon && FormMIDIMon->MIDIoutput1);
    if (!canSend) {
        Box([&](Dialogs& d) { d.error(txt("midi.noInterface")); });
        return;
    }
    // The check runs before any packet is built, so nothing is sent when one value does not fit a
    // byte.
    if (const auto bad = firstValueOutsideByte(*MotorProfilTabelle)) {
        const std::string lang = uiLanguage().toStdString();
        const std::string what(text(bad->speed ? "motor.value.speed" : "motor.value.difference", lang));
        const std::string message = textWithAll(
            "motor.valueOutsideByte", lang,
            {faderLabel(bad->fader), std::to_string(bad->point + 1), what, std::to_string(bad->value)});
        LogWarning("motor profile not sent: " + message);
        Box([&](Dialogs& d) { d.error(fromUtf8(message)); });
        return;
    }
    // All nine packets are made from what the table and the edits hold at
    // the click, so the user cannot mix two states by typing during a send.
    const std::uint8_t factor = positioningTimeByte(edFaktor->text().toStdString());
    const std::uint8_t constant = positioningTimeByte(edKonstante->text().toStdString());
    pendingPackets_.clear();
    for (int f = 0; f < kMotorFaderCount; ++f)
        pendingPackets_.push_back(MotorProfilePacket(
            MotorProfilTabelle->MotorProfile[static_cast<std::size_t>(f)], f, factor, constant));
    // A fresh send makes an earlier completed send unusable for burning until this one completes.
    sendIndex_ = 0;
    burnReady_ = false;
    UpdateSendControls();
    LogInfo("motor profile: sending nine packets");
    sendingProfile_ = CurrentProfileName();
    sendStartedMs_ = steadyMs();
    if (OnSendChanged) OnSendChanged();
    // A slow interface gets the pause chosen in the interface dialog on top
    // of the time the device needs for each packet.
    SendTimer->setInterval(kPacketPauseMs + korvane::storedTransferPacing(openSettings()).packetPauseMs);
    // The first packet goes out during the click; each of the rest follows a timer pause.
    SendTimerTimer();
}

void TFormMotorProfil::SendTimerTimer() {
    // -1 means no send is running; a tick left over after a stop does nothing.
    if (sendIndex_ < 0) return;
    if (sendIndex_ < static_cast<int>(pendingPackets_.size())) {
        const ByteString& packet = pendingPackets_[static_cast<std::size_t>(sendIndex_)];
        // Uses SendBytes when it is set and otherwise the monitor, which bt_SendClick checked for
        // an output port.
        const bool sent = SendBytes ? SendBytes(packet) : FormMIDIMon->MidiSend(packet);
        if (!sent) {
            LogError("motor profile: packet " + std::to_string(sendIndex_) + " was not taken by the port");
            // Counts only the packets the port took. A failure at packet index 3 reports 3.
            const int sentCount = sendIndex_;
            StopSend();
            SendEnded(false, false, sentCount);
            Box([&](Dialogs& d) { d.error(txt("midi.noInterface")); });
            return;
        }
        ++sendIndex_;
        // The device takes a packet in before the next one may follow; the
        // window stays live meanwhile.
        SendTimer->start();
        // The tick after the ninth packet ends the send, so completion comes one pause after the
        // last packet.
        return;
    }
    // The pause after the ninth packet is over: the send is complete.
    pendingPackets_.clear();
    sendIndex_ = -1;
    burnReady_ = true;
    UpdateSendControls();
    LogInfo("motor profile: nine packets sent");
    // Reports all nine packets, with no box.
    SendEnded(true, false, kMotorFaderCount);
}

void TFormMotorProfil::CancelSend() {
    // Nothing is reported when no send runs.
    if (!sendInProgress()) return;
    const int sentCount = sendIndex_;
    StopSend();
    LogInfo("motor profile: send cancelled");
    // Part of the profiles reached the device: the user must know.
    SendEnded(false, true, sentCount);
}

// Stops the timer and forgets the packets without any report; callers report through SendEnded.
void TFormMotorProfil::StopSend() {
    if (SendTimer) SendTimer->stop();
    pendingPackets_.clear();
    sendIndex_ = -1;
    UpdateSendControls();
}

// Tells OnSendChanged first and then the status bar: the elapsed time when complete, or the
// profile name and sent count when not. A port failure passes withBox false because SendTimerTimer
// shows its own box; a cancel asks for one.
void TFormMotorProfil::SendEnded(bool complete, bool withBox, int sentCount) {
    const std::string lang = uiLanguage().toStdString();
    const std::string name = sendingProfile_.toStdString();
    const std::string sent = std::to_string(sentCount);
    if (OnSendChanged) OnSendChanged();
    if (complete) {
        if (OnStatusNote) OnStatusNote(fromUtf8(profileSentText(lang, name, steadyMs() - sendStartedMs_)));
        return;
    }
    if (OnStatusNote)
        OnStatusNote(fromUtf8(textWithAll("exchange.status.profileCancelled", lang, {name, sent})));
    // A window that is no longer shown (hidden by the program, or going
    // away) has nobody to read a box; the status bar says it.
    if (withBox && isVisible())
        Box([&](Dialogs& d) {
            d.error(fromUtf8(textWithAll("exchange.profileCancelled", lang, {name, sent})));
        });
}

// While any exchange runs, the whole send group (send, test, read and burn) is disabled.
void TFormMotorProfil::SetExchangeRunning(bool running) { gb_SendProfile->setEnabled(!running); }

void TFormMotorProfil::bt_BurnClick() {
    if (!profileLoaded_ || !burnReady_) return;
    // Cleared before sending, so a second click cannot send the store command twice; a failure
    // sets it again.
    burnReady_ = false;
    UpdateSendControls();
    // Without SendBytes or the monitor, sent stays false and the user gets the no-interface box.
    const ByteString commit = MotorProfileCommitPacket();
    bool sent = false;
    if (SendBytes) {
        sent = SendBytes(commit);
    } else if (FormMIDIMon) {
        sent = FormMIDIMon->MidiSend(commit);
    }
    // A store command the port did not take stores nothing: say so rather
    // than nothing at all, and let the user try again.
    if (!sent) {
        burnReady_ = true;
        UpdateSendControls();
        Box([&](Dialogs& d) { d.error(txt("midi.noInterface")); });
        return;
    }
    if (OnStatusNote) OnStatusNote(txt("exchange.status.profileBurnt"));
}

void TFormMotorProfil::bt_TestClick() {
    if (!profileLoaded_) return;
    // A fixed hex text; if it does not parse, nothing is sent. The port's answer is not checked.
    const auto bytes = ParseHexText(kFaderTestHexText);
    if (!bytes) return;
    if (SendBytes) {
        SendBytes(*bytes);
    } else if (FormMIDIMon && FormMIDIMon->MIDIoutput1) {
        FormMIDIMon->MidiSend(*bytes);
    } else {
        Box([&](Dialogs& d) { d.error(txt("midi.noInterface")); });
    }
}

// ---- reading the device back ---------------------------------------------

void TFormMotorProfil::bt_ReadClick() {
    // A send in progress would have the device take packets while it dumps.
    if (reading_ || sendInProgress() || !DocumentReady()) return;
    // Without the hook there is no way to reach the device.
    if (!FetchProfiles) {
        Box([&](Dialogs& d) { d.error(txt("midi.noInterface")); });
        return;
    }
    // Set before the request, since ProfilesFetched drops any result that arrives while reading_
    // is false.
    SetReading(true);
    // The callback may run after this window is gone; the guarded pointer is then null and the
    // result goes nowhere.
    QPointer<TFormMotorProfil> self(this);
    const std::string refused = FetchProfiles([self](const FetchResult& result) {
        if (self) self->ProfilesFetched(result);
    });
    // A non-empty answer is a text key telling why the request was refused, and the window stops
    // waiting.
    if (!refused.empty()) {
        SetReading(false);
        // No ports is a fault to mend; a transfer or another read running
        // only asks the user to wait, as the main window says it.
        const QString message = txt(refused.c_str());
        Box([&](Dialogs& d) { refused == "midi.noInterface" ? d.error(message) : d.info(message); });
    }
}

void TFormMotorProfil::SetReading(bool reading) {
    // Read and send buttons both follow reading_, so neither can start while the device is read.
    reading_ = reading;
    bt_Read->setEnabled(!reading);
    UpdateSendControls();
}

void TFormMotorProfil::ProfilesFetched(const FetchResult& result) {
    // The window was closed while the device was read: nobody waits for it.
    if (!reading_) {
        LogInfo("motor profiles read after the editor stopped waiting; dropped");
        return;
    }
    SetReading(false);
    const std::string lang = uiLanguage().toStdString();
    // fetchOutcomeBox maps each unsuccessful outcome to a text key and a box kind; Kind::None
    // shows nothing. Only an unrecognised dump is also logged.
    if (result.outcome != FetchResult::Outcome::Complete) {
        if (result.outcome == FetchResult::Outcome::NotRecognised)
            LogError("motor profile dump not recognised: " + result.detail);
        const FetchOutcomeBox box = fetchOutcomeBox(result.outcome);
        const QString message = fromUtf8(text(box.key, lang));
        switch (box.kind) {
            case FetchOutcomeBox::Kind::Message:
                Box([&](Dialogs& d) { d.message(message); });
                break;
            case FetchOutcomeBox::Kind::Info:
                Box([&](Dialogs& d) { d.info(message); });
                break;
            case FetchOutcomeBox::Kind::Error:
                Box([&](Dialogs& d) { d.error(message); });
                break;
            case FetchOutcomeBox::Kind::None:
                break;
        }
        return;
    }
    const MotorProfileReading reading = readMotorProfiles(result.dump);
    // Only a reading whose single problem is NoProfiles counts as an empty answer; any other list
    // of problems is refused below.
    if (reading.problems == std::vector<ProfileReadProblem>{{ProfileReadProblem::Kind::NoProfiles, -1}}) {
        // A well-formed answer that holds nothing: there is nothing to refuse.
        Box([&](Dialogs& d) { d.info(txt("motor.read.noProfiles")); });
        return;
    }
    if (!reading.ok()) {
        const std::string problems = profileReadProblemsText(reading.problems, lang);
        // The log gets the problems in English, the box in the user-interface language.
        LogError("motor profile dump not taken: " + profileReadProblemsText(reading.problems, "en"));
        Box([&](Dialogs& d) { d.error(fromUtf8(textWith("motor.read.notRecognised", lang, problems))); });
        return;
    }
    // Nothing is written before the user has named the new profile. A name
    // that cannot be used is asked again: the device need not be read anew.
    for (;;) {
        const auto answer = Box([&](Dialogs& d) {
            return d.prompt(txt("motor.read.caption"), txt("motor.read.label"), QString());
        });
        if (!answer) return;
        // Surrounding spaces are dropped, so a name of only spaces counts as a cancel.
        const QString name = answer->trimmed();
        if (name.isEmpty()) return;
        if (name ==
            QLatin1String(kReservedProfileName.data(), static_cast<qsizetype>(kReservedProfileName.size()))) {
            Box([&](Dialogs& d) { d.error(txt("motor.read.defaultRefused")); });
            continue;
        }
        const bool exists = cb_MotorProfile->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
        // Declining to overwrite asks for another name instead of ending.
        if (exists && !Box([&](Dialogs& d) { return d.question(txt("motor.overwrite")); })) continue;
        // The factor and constant read from the device are stored as decimal text, as typed values
        // would be.
        const DocumentStatus st =
            XMLkonfig.saveProfileAs(name.toStdString(), reading.table, std::to_string(reading.factor),
                                    std::to_string(reading.constant), exists);
        if (!st.ok()) {
            // The file is as it was; the profile on screen stays as well.
            ShowDocumentFailure(st);
            return;
        }
        LogInfo("motor profiles read from the device into profile '" + name.toStdString() + "'");
        // The list is read again, the new profile is chosen and loaded into the table, which
        // replaces any unsaved edits on screen.
        XML_HoleMotorProfile();
        SelectEntries(name);
        cb_MotorProfileChange();
        return;
    }
}
