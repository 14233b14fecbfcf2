// The two boxes of importing configurations from another library: the list
// of its configurations with check boxes, and the question about one name
// the library already uses. Both are worked by keyboard alone: the list
// takes the arrows and Space, every button has its letter, Escape cancels.

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs.h"
#include "texts.h"

namespace korvane {
namespace {

// Looks the key up in the current uiLanguage() on every call, so a language set after start shows
// in the next box.
QString tr(std::string_view key) {
    const std::string lang = uiLanguage().toStdString();
    const std::string_view t = text(key, lang);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

// Same lookup as tr, with value filled into the text; both sides pass through std::string as
// UTF-8.
QString trWith(std::string_view key, const QString& value) {
    const std::string t = textWith(key, uiLanguage().toStdString(), value.toStdString());
    return QString::fromStdString(t);
}

}  // namespace

// The dialog lives on the stack and every widget is parented to it, so all of them go when the
// call returns; the result is read from the list before that.
std::optional<QStringList> QtDialogs::chooseItems(const QString& caption, const QString& label,
                                                  const QStringList& items) {
    QDialog dialog(owner());
    dialog.setObjectName(QStringLiteral("ImportChooser"));
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* prompt = new QLabel(label, &dialog);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ImportList"));
    // The label's buddy is the list, so a shortcut letter in the label moves the focus to the
    // list.
    prompt->setBuddy(list);
    for (const QString& item : items) {
        auto* row = new QListWidgetItem(item, list);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Unchecked);
    }
    // With a current row, the arrows and Space act at once; an empty list has none.
    if (list->count() > 0) list->setCurrentRow(0);
    list->setMinimumWidth(360);
    layout->addWidget(list);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* all = buttons->addButton(tr("import.choose.all"), QDialogButtonBox::ResetRole);
    QPushButton* none = buttons->addButton(tr("import.choose.none"), QDialogButtonBox::ResetRole);
    QPushButton* ok = buttons->addButton(tr("import.choose.ok"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(tr("import.button.cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("ImportOk"));
    cancel->setObjectName(QStringLiteral("ImportCancel"));
    // Enter imports what is checked; Space in the list checks, so the two
    // never meet.
    ok->setDefault(true);
    layout->addWidget(buttons);

    // Walks the rows in list order, so the result keeps the order of items, e.g. items a, b, c
    // with c and a checked gives a, c.
    auto checked = [list] {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
        return out;
    };
    auto setAll = [list](Qt::CheckState state) {
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(state);
    };
    // Nothing checked, nothing to import: the button says so by being off.
    auto update = [ok, checked] { ok->setEnabled(!checked().isEmpty()); };
    // setCheckState emits itemChanged for each row whose state changes, so All and None also
    // re-run update through the connection below.
    QObject::connect(all, &QPushButton::clicked, &dialog, [=] { setAll(Qt::Checked); });
    QObject::connect(none, &QPushButton::clicked, &dialog, [=] { setAll(Qt::Unchecked); });
    // Every check or uncheck re-evaluates whether OK may be pressed.
    QObject::connect(list, &QListWidget::itemChanged, &dialog, update);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Run once by hand because no itemChanged fires before the first click: OK starts off, and for
    // an empty list it stays off.
    update();
    list->setFocus();
    // Cancel, Escape or closing the window rejects and gives nothing.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return checked();
}

std::optional<ClashAnswer> QtDialogs::askClash(const QString& text, const QString& freeName) {
    // NoButton leaves only the four buttons added below.
    QMessageBox box(QMessageBox::Question, tr("import.clash.caption"), text, QMessageBox::NoButton, owner());
    box.setObjectName(QStringLiteral("ImportClash"));
    // The keep button's text carries the free name, so the user sees the name the copy would get.
    QPushButton* keep = box.addButton(trWith("import.clash.keep_both", freeName), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(tr("import.clash.skip"), QMessageBox::AcceptRole);
    QPushButton* replace = box.addButton(tr("import.clash.replace"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(tr("import.button.cancel"), QMessageBox::RejectRole);
    // Keeping both loses nothing: it is what Enter does.
    box.setDefaultButton(keep);
    // Escape clicks Cancel, which falls to the last branch and gives nothing.
    box.setEscapeButton(cancel);
    auto* forAll = new QCheckBox(tr("import.clash.for_all"), &box);
    box.setCheckBox(forAll);
    box.exec();
    ClashAnswer answer;
    // Read before the button is checked; on cancel the answer is dropped with it.
    answer.forAll = forAll->isChecked();
    if (box.clickedButton() == keep) {
        answer.choice = ClashAnswer::Choice::KeepBoth;
    } else if (box.clickedButton() == skip) {
        answer.choice = ClashAnswer::Choice::Skip;
    } else if (box.clickedButton() == replace) {
        answer.choice = ClashAnswer::Choice::Replace;
    } else {
        return std::nullopt;
    }
    return answer;
}

void ScriptedDialogs::setNextItems(std::optional<QStringList> items) { items_.push_back(std::move(items)); }
void ScriptedDialogs::setNextClash(std::optional<ClashAnswer> answer) { clashes_.push_back(answer); }

std::optional<QStringList> ScriptedDialogs::chooseItems(const QString& caption, const QString& label,
                                                        const QStringList& items) {
    // Records the label as text, the caption, and the offered items as choices.
    shown_.push_back({Kind::ChooseItems, label, caption, {}, items});
    // A scripted cancel is popped like an answer, so the next entry meets the next dialog; an
    // empty queue cancels without popping.
    if (items_.empty() || !items_.front()) {
        if (!items_.empty()) items_.pop_front();
        return std::nullopt;
    }
    // The list is moved out on its own: moving the whole optional draws a
    // false "may be used uninitialized" from the optimiser.
    QStringList next = std::move(*items_.front());
    items_.pop_front();
    return next;
}

std::optional<ClashAnswer> ScriptedDialogs::askClash(const QString& text, const QString& freeName) {
    // The free name goes into the initial field, so tests can check which name keeping both would
    // have given.
    shown_.push_back({Kind::Clash, text, {}, freeName, {}});
    // An empty queue cancels; a scripted nullopt is popped and returned as a cancel too.
    if (clashes_.empty()) return std::nullopt;
    const std::optional<ClashAnswer> next = clashes_.front();
    clashes_.pop_front();
    return next;
}

}  // namespace korvane
