/*
 * Keeps one typed message (Current) and mirrors it both ways between the builder's fields and the
 * panel's template text. showTemplates takes what the panel holds and decides whether Current is
 * cleared, set to the element's start proposal, kept as prepared, or read from the templates.
 * ShowMessage then fills the fields from Current, and ShowNotes fills the two notes. A user edit
 * arrives in KindChosen or FieldChanged, which build a new message and pass it to Write, and Write
 * emits templatesWritten. Updating is raised while fields are filled and while the signal is out,
 * so field signals are ignored and the panel's echo only refreshes the notes.
 */
#include "message_builder.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <algorithm>

#include "form_main_texts.h"
#include "message_words.h"
#include "template_checks.h"

using namespace korvane;
using message::Kind;
using message::TypedMessage;

namespace {

// Gives the text key for a kind's entry in the Kind list. Raw, and any value the switch does not
// name, ends on the raw key, which ShowMessage also uses as the list's placeholder.
std::string_view kindKey(Kind kind) {
    switch (kind) {
        case Kind::ControlChange:
            return "builder.kind.cc";
        case Kind::Controller14:
            return "builder.kind.cc14";
        case Kind::NoteOn:
            return "builder.kind.note";
        case Kind::NoteOff:
            return "builder.kind.note_off";
        case Kind::PolyPressure:
            return "builder.kind.poly";
        case Kind::Nrpn:
            return "builder.kind.nrpn";
        case Kind::Rpn:
            return "builder.kind.rpn";
        case Kind::PitchBend:
            return "builder.kind.pitchbend";
        case Kind::ProgramChange:
            return "builder.kind.program";
        case Kind::ChannelPressure:
            return "builder.kind.pressure";
        case Kind::Raw:
            break;
    }
    return "builder.kind.raw";
}

// Red marks template problems and unreadable numbers; grey marks notes that only say what a
// proposal or prepared message would send.
const char* const kWarning = "color: #b00000;";
const char* const kQuiet = "color: #707070;";

// The problems of a template as the note shows them: the first one, all of
// them in the hint.
void showProblems(QLabel* note, const std::vector<message::TemplateProblem>& problems, TMode mode,
                  const QString& language) {
    // The problem list must not be empty, because front() is read; ShowNotes only calls this after
    // checking. With three problems the note reads "first (+2)" and the hint lists all three, one
    // per line.
    QStringList all;
    for (const auto& p : problems) all << fromStd(message::describe(p, mode, language.toStdString()));
    note->setStyleSheet(QString::fromLatin1(kWarning));
    note->setText(problems.size() > 1 ? all.front() + QStringLiteral(" (+%1)").arg(problems.size() - 1)
                                      : all.front());
    note->setToolTip(all.join(QLatin1Char('\n')));
}

}  // namespace

// The notes are created as children of notesParent, not of the builder, so the panel can place
// them beside its captions. The builder starts disabled until showTemplates has something to show.
MessageBuilder::MessageBuilder(QWidget* parent, QWidget* notesParent) : QWidget(parent) {
    setObjectName(QStringLiteral("Builder"));
    Kind = new QComboBox(this);
    Kind->setObjectName(QStringLiteral("cbBuilderKind"));
    Channel = new QSpinBox(this);
    Channel->setObjectName(QStringLiteral("sbBuilderChannel"));
    Channel->setRange(1, 16);
    Number = new QComboBox(this);
    Number->setObjectName(QStringLiteral("cbBuilderNumber"));
    // Typed text is never added as an item; FieldChanged parses it, and the list only holds the
    // named numbers.
    Number->setEditable(true);
    Number->setInsertPolicy(QComboBox::NoInsert);
    Number->setMaxVisibleItems(16);
    Form = new QComboBox(this);
    Form->setObjectName(QStringLiteral("cbBuilderForm"));
    Value = new QSpinBox(this);
    Value->setObjectName(QStringLiteral("sbBuilderValue"));
    // The value field only appears for a jogwheel message. While it is hidden, Layout gives its
    // room to Form.
    Value->setVisible(false);
    // The lists are wider than their fields when open.
    for (QComboBox* box : {Kind, Number, Form}) box->view()->setMinimumWidth(220);

    NoteLeft = new QLabel(notesParent);
    NoteLeft->setObjectName(QStringLiteral("lbBuilderLeft"));
    NoteRight = new QLabel(notesParent);
    NoteRight->setObjectName(QStringLiteral("lbBuilderRight"));
    for (QLabel* note : {NoteLeft, NoteRight}) note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // activated fires only on a user's choice, not on setCurrentIndex, but valueChanged and
    // textEdited can also fire while ShowMessage fills the fields. That is why both handlers
    // return early while Updating is set.
    connect(Kind, &QComboBox::activated, this, [this](int index) { KindChosen(index); });
    connect(Channel, &QSpinBox::valueChanged, this, [this] { FieldChanged(); });
    connect(Number, &QComboBox::activated, this, [this] { FieldChanged(); });
    connect(Number->lineEdit(), &QLineEdit::textEdited, this, [this] { FieldChanged(); });
    connect(Form, &QComboBox::activated, this, [this] { FieldChanged(); });
    connect(Value, &QSpinBox::valueChanged, this, [this] { FieldChanged(); });

    setLanguage(Language);
    setEnabled(false);
}

std::vector<QWidget*> MessageBuilder::focusChain() const { return {Kind, Channel, Number, Form, Value}; }

void MessageBuilder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

// Kind, Channel and Number get fixed widths with a 4-pixel gap, so x ends at 126+4+66+4+104+4 =
// 308. With a width of 500, Form gets 192 pixels, or 124 when Value shows; Value then sits at 436
// with a width of 64.
void MessageBuilder::Layout() {
    const int h = height();
    const int gap = 4;
    int x = 0;
    for (auto [field, w] : {std::pair<QWidget*, int>{Kind, 126}, {Channel, 66}, {Number, 104}}) {
        field->setGeometry(x, 0, w, h);
        x += w + gap;
    }
    const int rest = width() - x;
    if (!Value->isHidden()) {
        Form->setGeometry(x, 0, rest - 64 - gap, h);
        Value->setGeometry(width() - 64, 0, 64, h);
    } else {
        Form->setGeometry(x, 0, rest, h);
    }
}

// The kind list is rebuilt under a signal blocker, and the old index is set back. This works
// because the items follow offeredKinds in every language. Accessible names are copied from the
// tooltips, so they must be set after them.
void MessageBuilder::setLanguage(const QString& code) {
    Language = code;
    const QSignalBlocker block(Kind);
    const int chosen = Kind->currentIndex();
    Kind->clear();
    for (const message::Kind k : builder::offeredKinds()) Kind->addItem(trText(kindKey(k), code));
    Kind->setCurrentIndex(chosen);
    Channel->setPrefix(trText("builder.channel", code));
    Kind->setToolTip(trText("builder.tip.kind", code));
    Channel->setToolTip(trText("builder.tip.channel", code));
    Number->setToolTip(trText("builder.tip.number", code));
    Form->setToolTip(trText("builder.tip.form", code));
    Value->setToolTip(trText("builder.tip.value", code));
    for (QWidget* field : focusChain()) field->setAccessibleName(field->toolTip());
    ShowMessage();
    ShowNotes();
}

void MessageBuilder::showTemplates(const QString& left, const QString& right, TMode mode, int element,
                                   bool shown) {
    Left = left;
    Right = right;
    Mode = mode;
    // Updating here means the call is the panel's echo of a Write. Current already holds that
    // message, so only the notes are checked again.
    if (Updating) {
        ShowNotes();
        return;
    }
    // free: the panel holds no message, but an element is selected. The builder then offers its
    // own message for a fill, and Shown stays true.
    const bool free = !shown && element >= 0;
    // The message prepared for the selection stays while the panel stays
    // empty on the same element.
    const bool keep = free && Free && element == Element;
    Element = element;
    Free = free;
    Shown = shown || free;
    setEnabled(Shown);
    // In Taster mode both templates must be blank for the panel to count as empty; in any other
    // mode the right text is ignored.
    const bool empty = left.trimmed().isEmpty() && (mode != MODE_Taster || right.trimmed().isEmpty());
    if (keep) {
        ShowNotes();
        return;
    }
    // Three outcomes: no message clears Current; a free or empty panel starts from the element's
    // proposal, which is only written once a field changes; otherwise the templates are parsed.
    // For example, element 5 with shown false gives startFor(5), and a second such call for
    // element 5 keeps whatever the user has built since.
    Proposal = Shown && (free || empty);
    if (!Shown)
        Current = TypedMessage{};
    else if (free || empty)
        Current = message::startFor(element);
    else
        Current = message::readTemplates(left.toStdString(), right.toStdString(), mode);
    ShowMessage();
    ShowNotes();
}

void MessageBuilder::ShowMessage() {
    // The old Updating value is put back at the end, so a caller that already holds the flag still
    // has it afterwards.
    const bool wasUpdating = Updating;
    Updating = true;
    const std::string lang = Language.toStdString();
    const bool raw = Current.kind == message::Kind::Raw;
    const auto& kinds = builder::offeredKinds();
    const auto at = std::find(kinds.begin(), kinds.end(), Current.kind);
    // A kind not in the offered list leaves no item selected, and the placeholder shows the raw
    // caption.
    Kind->setCurrentIndex(at == kinds.end() ? -1 : static_cast<int>(at - kinds.begin()));
    // Bytes the builder cannot name are left as typed; an empty panel shows
    // nothing at all.
    Kind->setPlaceholderText(Shown ? trText("builder.kind.raw", Language) : QString());

    Channel->setValue(Current.channel);
    Channel->setEnabled(!raw);

    const bool numbered = message::hasNumber(Current.kind);
    // Rebuilding clears the list and its edit text, so it only happens when the kind or the
    // language differs from the last build.
    if (NumberListKind != Current.kind || NumberListLanguage != Language) {
        Number->clear();
        // Parameters run to 16383: typed, not listed.
        if (numbered && Current.kind != message::Kind::Nrpn && Current.kind != message::Kind::Rpn)
            for (int n = 0; n <= builder::maxNumber(Current.kind); ++n)
                Number->addItem(fromStd(builder::numberText(Current.kind, n, lang)));
        NumberListKind = Current.kind;
        NumberListLanguage = Language;
    }
    Number->setEnabled(numbered);
    Number->lineEdit()->setStyleSheet(QString());
    if (!numbered) {
        Number->setCurrentIndex(-1);
        Number->setEditText(QString());
    } else if (!(Number->lineEdit()->hasFocus() &&
                 builder::numberFromText(Current.kind, Number->currentText().toStdString(), lang) ==
                     Current.number)) {
        // While the user types a number that already says this one, the
        // field keeps the typed text.
        const QString shownNumber = fromStd(builder::numberText(Current.kind, Current.number, lang));
        const int index = Number->findText(shownNumber);
        if (index >= 0) Number->setCurrentIndex(index);
        Number->setEditText(shownNumber);
    }

    // Forms is kept parallel to the Form items, because FieldChanged reads the chosen form by the
    // same index.
    Form->clear();
    Forms = raw ? std::vector<builder::ValueForm>{} : builder::formsFor(Current.kind, &Current);
    for (const auto& form : Forms) Form->addItem(fromStd(builder::formText(form, Current.kind, lang)));
    Form->setCurrentIndex(raw ? -1 : builder::formIndex(Forms, Current));
    Form->setEnabled(!raw);

    const bool fixed = !raw && Current.mode == MODE_Jogwheel;
    // The range is set before the value, so the spin box does not clamp the new value to the old
    // kind's maximum.
    Value->setRange(0, builder::maxValue(Current.kind));
    if (fixed) Value->setValue(Current.value);
    Value->setVisible(fixed);
    Layout();
    Updating = wasUpdating;
}

void MessageBuilder::ShowNotes() {
    // Both notes are cleared first, so any case below that writes nothing leaves them empty.
    for (QLabel* note : {NoteLeft, NoteRight}) {
        note->clear();
        note->setToolTip(QString());
        note->setStyleSheet(QString());
    }
    if (!Shown) return;
    const std::string lang = Language.toStdString();
    if (Free) {
        // No template to check: the note says what a fill would start with.
        NoteLeft->setStyleSheet(QString::fromLatin1(kQuiet));
        NoteLeft->setText(trTextWith("builder.for_fill", Language, fromStd(message::label(Current, lang))));
        NoteLeft->setToolTip(fromStd(message::sentence(Current, Element, lang)));
        return;
    }
    // A problem in the left template outranks the proposal note. A readable template gets a plain
    // label that says what it sends.
    const auto leftProblems = message::checkTemplate(Left.toStdString(), Mode);
    if (!leftProblems.empty()) {
        showProblems(NoteLeft, leftProblems, Mode, Language);
    } else if (Proposal) {
        NoteLeft->setStyleSheet(QString::fromLatin1(kQuiet));
        NoteLeft->setText(trTextWith("builder.proposal", Language, fromStd(message::label(Current, lang))));
        NoteLeft->setToolTip(fromStd(message::sentence(Current, Element, lang)));
    } else if (!Left.trimmed().isEmpty()) {
        const TypedMessage typed = message::readTemplates(Left.toStdString(), Right.toStdString(), Mode);
        NoteLeft->setText(fromStd(message::label(typed, lang)));
        NoteLeft->setToolTip(fromStd(message::sentence(typed, Element, lang)));
    }
    // The right template is only checked in Taster mode, which matches showTemplates, where the
    // right text only counts in that mode.
    if (Mode == MODE_Taster) {
        const auto rightProblems = message::checkTemplate(Right.toStdString(), Mode);
        if (!rightProblems.empty()) showProblems(NoteRight, rightProblems, Mode, Language);
    }
}

void MessageBuilder::KindChosen(int index) {
    const auto& kinds = builder::offeredKinds();
    // An index outside the offered kinds, such as -1 for no selection, is ignored.
    if (Updating || !Shown || index < 0 || index >= static_cast<int>(kinds.size())) return;
    const message::Kind chosen = kinds[static_cast<std::size_t>(index)];
    // Choosing the kind shown (the proposal, say) writes it as it is.
    Write(chosen == Current.kind ? Current : builder::changeKind(Current, chosen, Element));
}

void MessageBuilder::FieldChanged() {
    // A raw message has its fields disabled, so nothing is built from them.
    if (Updating || !Shown || Current.kind == message::Kind::Raw) return;
    TypedMessage typed = Current;
    typed.channel = Channel->value();
    if (message::hasNumber(typed.kind)) {
        const auto number =
            builder::numberFromText(typed.kind, Number->currentText().toStdString(), Language.toStdString());
        // A number that does not parse turns the field red and writes nothing. The next valid edit
        // clears the colour.
        if (!number) {
            // Nothing is written from a number that is none; the field says so.
            Number->lineEdit()->setStyleSheet(QString::fromLatin1(kWarning));
            return;
        }
        Number->lineEdit()->setStyleSheet(QString());
        typed.number = *number;
    }
    const int form = Form->currentIndex();
    // No valid form choice leaves the message's form as it was; otherwise withForm applies it
    // together with the Value field.
    if (form >= 0 && form < static_cast<int>(Forms.size()))
        typed = builder::withForm(typed, Forms[static_cast<std::size_t>(form)], Value->value());
    Write(typed);
}

void MessageBuilder::Write(const TypedMessage& typed) {
    Current = typed;
    // Once the user has written something, the message is no longer a proposal, so the notes stop
    // calling it one.
    Proposal = false;
    ShowMessage();
    const message::WrittenTemplates written = message::writeTemplates(typed);
    // If the panel answers within the emit by calling showTemplates, Updating makes that call
    // refresh only the notes instead of reading Current back from the text.
    Updating = true;
    emit templatesWritten(fromStd(written.left), fromStd(written.right), written.mode);
    Updating = false;
    ShowNotes();
}
