/*
 * Builds two tool windows: a table with one row per element (64 rows) that can be filtered, and a
 * list of the places where a group or message is used. The table keeps one fixed item per element
 * and column; setRows rewrites only the cells that changed, with signals blocked, then emits one
 * dataChanged so that a proxy can re-sort by a hidden key and re-filter by text or by state.
 * Picking a row calls elementChosen with the element number, except while showSelected moves the
 * selection itself. The context menu passes a row's group and message to whereUsed, and
 * TFormWhereUsed lists the uses and calls goTo with the chosen entry's configuration and element.
 */
#include "form_overview.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "element_catalogue.h"
#include "form_main_texts.h"

using korvane::message::ElementSummary;

namespace {

// Every cell holds its element number, so any index, after sorting or filtering, leads back to its
// element.
constexpr int kElementRole = Qt::UserRole;
// Only the element column carries the state; the filter reads it from column 0.
constexpr int kStateRole = Qt::UserRole + 1;
// The key the proxy sorts by, set by setRows and setComparison, so sorting does not depend on the
// shown text.
constexpr int kSortRole = Qt::UserRole + 2;

// Header text keys in column order; Lokalisierung looks them up by column index, so there must be
// one per column, in that order.
const char* const kColumnKeys[] = {"overview.column.element",  "overview.column.group",
                                   "overview.column.message",  "overview.column.label",
                                   "overview.column.sentence", "overview.column.mode",
                                   "overview.column.range",    "overview.column.compare"};

// The filter: the word for unassigned or dangling (in either language, so a
// word typed before a language switch still means the same) picks rows by
// their state; any other text picks rows that show it in some column.
class OverviewFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Trimmed first, so a state word typed with spaces around it still matches. Empty text leaves
    // state_ at -1 and text_ empty, and then every row passes.
    void setText(const QString& text) {
        text_ = text.trimmed();
        state_ = -1;
        for (const char* lang : {"de", "en"}) {
            const QString l = QString::fromLatin1(lang);
            // The check runs for both languages; a match on either one sets state_, and the text
            // search is then not used.
            if (text_.compare(trText("overview.filter.unassigned", l), Qt::CaseInsensitive) == 0)
                state_ = static_cast<int>(ElementSummary::State::Unassigned);
            if (text_.compare(trText("overview.filter.dangling", l), Qt::CaseInsensitive) == 0)
                state_ = static_cast<int>(ElementSummary::State::Dangling);
        }
        // The proxy keeps its accepted rows; without this the new text would only take effect at
        // the next data change.
        invalidateFilter();
    }

    // A cell too narrow for its text shows it whole as its tool tip.
    QVariant data(const QModelIndex& index, int role) const override {
        // The tool tip shows the display text, so the whole text is readable in a cell that cuts
        // it off.
        if (role == Qt::ToolTipRole) return QSortFilterProxyModel::data(index, Qt::DisplayRole);
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QAbstractItemModel* m = sourceModel();
        // A state word was typed: rows are picked by their state alone.
        if (state_ >= 0) {
            const int state = m->index(row, 0, parent).data(kStateRole).toInt();
            // A message that cannot be read is as lost to the device as a missing one.
            if (state_ == static_cast<int>(ElementSummary::State::Dangling))
                return state == static_cast<int>(ElementSummary::State::Dangling) ||
                       state == static_cast<int>(ElementSummary::State::Unreadable);
            // Any other state must match exactly.
            return state == state_;
        }
        if (text_.isEmpty()) return true;
        // The text search runs over every source column, including the comparison column while it
        // is hidden.
        for (int c = 0; c < m->columnCount(parent); ++c)
            if (m->index(row, c, parent).data().toString().contains(text_, Qt::CaseInsensitive)) return true;
        return false;
    }

private:
    QString text_;
    int state_ = -1;
};

}  // namespace

// Qt::Window gives it its own top-level window, even though it has a parent.
TFormOverview::TFormOverview(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FormOverview"));
    resize(1040, 640);

    EdOverviewFilter = new QLineEdit(this);
    EdOverviewFilter->setObjectName(QStringLiteral("EdOverviewFilter"));
    EdOverviewFilter->setClearButtonEnabled(true);
    LbOverviewCount = new QLabel(this);
    LbOverviewCount->setObjectName(QStringLiteral("LbOverviewCount"));

    // The rows are made once and never added or removed; setRows and setComparison treat row r as
    // element r.
    model_ = new QStandardItemModel(64, ColCount, this);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < ColCount; ++c) {
            auto* item = new QStandardItem;
            item->setEditable(false);
            item->setData(r, kElementRole);
            model_->setItem(r, c, item);
        }
    auto* filter = new OverviewFilter(this);
    proxy_ = filter;
    proxy_->setSourceModel(model_);
    // Sorting by kSortRole puts the element column in number order (setRows gives it r as its
    // key), not in the order of its translated names.
    proxy_->setSortRole(kSortRole);

    TableOverview = new QTableView(this);
    TableOverview->setObjectName(QStringLiteral("TableOverview"));
    TableOverview->setModel(proxy_);
    TableOverview->setSortingEnabled(true);
    TableOverview->sortByColumn(ColElement, Qt::AscendingOrder);
    TableOverview->setSelectionBehavior(QAbstractItemView::SelectRows);
    TableOverview->setSelectionMode(QAbstractItemView::SingleSelection);
    TableOverview->setAlternatingRowColors(true);
    TableOverview->setWordWrap(false);
    TableOverview->verticalHeader()->hide();
    TableOverview->verticalHeader()->setDefaultSectionSize(22);
    // The meaning takes the room that is left; the short columns fit their
    // contents when the rows are first shown.
    TableOverview->horizontalHeader()->setStretchLastSection(false);
    // The sentence column gets the space the other columns leave.
    TableOverview->horizontalHeader()->setSectionResizeMode(ColSentence, QHeaderView::Stretch);
    // The comparison stands beside what the element sends, where the eye
    // is; behind the stretching meaning it would lie outside the window.
    TableOverview->horizontalHeader()->moveSection(ColCompare, ColLabel + 1);
    // Stays hidden until setComparison fills it.
    TableOverview->setColumnHidden(ColCompare, true);

    auto* top = new QHBoxLayout;
    top->addWidget(EdOverviewFilter, 1);
    top->addWidget(LbOverviewCount);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(TableOverview, 1);

    // The filter is applied again at each keystroke, and the count with it.
    connect(EdOverviewFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(TableOverview->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // quiet_ is set while showSelected moves the selection, so a selection made from
                // outside is not reported back as a user choice.
                if (quiet_ || !current.isValid() || !elementChosen) return;
                elementChosen(current.data(kElementRole).toInt());
            });
    // Ctrl+F goes to the filter, Escape closes, as in other list windows.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        EdOverviewFilter->setFocus();
        EdOverviewFilter->selectAll();
    });
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // Sets the title, placeholder, headers and count before any caller has passed a language.
    Lokalisierung(language_);
}

void TFormOverview::Lokalisierung(const QString& language) {
    language_ = language;
    setWindowTitle(trText("overview.dock.title", language));
    EdOverviewFilter->setPlaceholderText(trText("overview.filter.placeholder", language));
    for (int c = 0; c < ColCount; ++c)
        model_->setHeaderData(c, Qt::Horizontal, trText(kColumnKeys[c], language));
    updateCount();
}

void TFormOverview::setRows(const korvane::message::ConfigurationSummary& rows, const QString& language) {
    using State = ElementSummary::State;
    const std::string lang = language.toStdString();
    const QString none = trText("main.keine_zuordnung", language);
    // Only the cells that changed are written, and the view hears of the
    // rows between the first and the last changed one: an edit changes one
    // row, and a new model per edit would lose the user's sorting, scroll
    // position and row.
    const bool blocked = model_->blockSignals(true);
    // Start values that no row can produce: with no change lastChanged stays -1 and no signal is
    // sent. If only row 5 changes, both end up 5 and the signal covers that row alone.
    int firstChanged = 64, lastChanged = -1;
    for (const ElementSummary& e : rows) {
        const int r = e.element;
        auto set = [&](int column, const QString& text, const QVariant& sortKey = {}) {
            QStandardItem* item = model_->item(r, column);
            // A cell with no sort key yet is always written, even with empty text; this way every
            // cell gets a key on the first call.
            if (item->text() == text && item->data(kSortRole).isValid()) return;
            item->setText(text);
            // Without an explicit key, the text in lower case, so sorting ignores case.
            item->setData(sortKey.isValid() ? sortKey : QVariant(text.toLower()), kSortRole);
            firstChanged = std::min(firstChanged, r);
            lastChanged = std::max(lastChanged, r);
        };
        set(ColElement, fromStd(korvane::Translate(korvane::Wie_lautet_EingabeElementName(r), lang)), r);
        // The state is not text, so the set helper cannot see it; it is compared and counted as a
        // change here.
        if (model_->item(r, ColElement)->data(kStateRole) != static_cast<int>(e.state)) {
            model_->item(r, ColElement)->setData(static_cast<int>(e.state), kStateRole);
            firstChanged = std::min(firstChanged, r);
            lastChanged = std::max(lastChanged, r);
        }
        set(ColGroup, fromStd(e.group));
        set(ColMessage, fromStd(e.message));
        QString label = fromStd(e.label);
        QBrush brush;
        // Unassigned shows the no-assignment text in grey. Any other state that is not Assigned,
        // Unreadable included, shows the dangling label in red.
        if (e.state == State::Unassigned) {
            label = none;
            brush = QBrush(QColor(128, 128, 128));
        } else if (e.state != State::Assigned) {
            label = fromStd(korvane::message::danglingLabel(lang));
            brush = QBrush(QColor(200, 40, 30));
        }
        set(ColLabel, label);
        // For Assigned the brush is the default one; this clears the colour the row had before.
        if (model_->item(r, ColLabel)->foreground() != brush) model_->item(r, ColLabel)->setForeground(brush);
        set(ColSentence, fromStd(e.sentence));
        set(ColMode, fromStd(e.mode));
        set(ColRange, fromStd(e.range));
    }
    // The earlier blocking state comes back, not just unblocked, so a caller that had already
    // blocked signals keeps them blocked.
    model_->blockSignals(blocked);
    // One signal for the changed rows: the filter and the sorting follow it.
    if (lastChanged >= 0)
        emit model_->dataChanged(model_->index(firstChanged, 0), model_->index(lastChanged, ColCount - 1));
    // Columns are fitted only on the first fill, so later edits keep the widths the user set.
    if (!sized_) {
        sized_ = true;
        for (int c = 0; c < ColCount; ++c)
            if (c != ColSentence) TableOverview->resizeColumnToContents(c);
    }
    // The changed rows may now pass the filter or fail it, so the count is worked out again.
    updateCount();
}

void TFormOverview::setComparison(const std::array<QString, 64>& lines) {
    const bool blocked = model_->blockSignals(true);
    // Every row is rewritten, then one signal covers the whole column.
    for (int r = 0; r < 64; ++r) {
        QStandardItem* item = model_->item(r, ColCompare);
        const QString& line = lines[static_cast<std::size_t>(r)];
        item->setText(line);
        item->setData(line.toLower(), kSortRole);
    }
    model_->blockSignals(blocked);
    emit model_->dataChanged(model_->index(0, ColCompare), model_->index(63, ColCompare));
    // Filling the comparison also shows it.
    TableOverview->setColumnHidden(ColCompare, false);
    TableOverview->resizeColumnToContents(ColCompare);
}

void TFormOverview::clearComparison() {
    // Nothing to clear when the column is already hidden.
    if (TableOverview->isColumnHidden(ColCompare)) return;
    // A value-initialised array empties every cell; the column is hidden again after that, because
    // setComparison has just shown it.
    setComparison({});
    TableOverview->setColumnHidden(ColCompare, true);
}

void TFormOverview::showSelected(int element) {
    quiet_ = true;
    if (element < 0) {
        TableOverview->selectionModel()->clearSelection();
        // The current index is reset too, so currentElement gives -1.
        TableOverview->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        // The element is a source row; sorting and filtering move it, so it is mapped to where the
        // view shows it.
        const QModelIndex at = proxy_->mapFromSource(model_->index(element, 0));
        if (at.isValid()) {
            TableOverview->selectionModel()->setCurrentIndex(
                at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            TableOverview->scrollTo(at);
        } else {
            // Filtered out: nothing in the table stands for it.
            TableOverview->selectionModel()->clearSelection();
        }
    }
    quiet_ = false;
}

int TFormOverview::currentElement() const {
    const QModelIndex at = TableOverview->selectionModel()->currentIndex();
    // -1 when no row is current.
    return at.isValid() ? at.data(kElementRole).toInt() : -1;
}

void TFormOverview::contextMenuEvent(QContextMenuEvent* event) {
    // For a mouse click the row under the pointer, with the position moved into viewport
    // coordinates; for the keyboard, the current row.
    const QModelIndex at =
        event->reason() == QContextMenuEvent::Mouse
            ? TableOverview->indexAt(TableOverview->viewport()->mapFrom(this, event->pos()))
            : TableOverview->currentIndex();
    if (!at.isValid() || !whereUsed) return;
    const int element = at.data(kElementRole).toInt();
    // Read from the source model by element number, because the clicked index may be in any
    // column.
    const QString group = model_->item(element, ColGroup)->text();
    const QString message = model_->item(element, ColMessage)->text();
    // A row with no group gets no menu.
    if (group.isEmpty()) return;
    QMenu menu(this);
    QAction* forMessage = menu.addAction(trTextWith("overview.context.whereUsedMessage", language_, message));
    QAction* forGroup = menu.addAction(trTextWith("overview.context.whereUsedGroup", language_, group));
    forMessage->setObjectName(QStringLiteral("Menu_Overview_WhereUsedMessage"));
    forGroup->setObjectName(QStringLiteral("Menu_Overview_WhereUsedGroup"));
    // Waits until the menu is closed; null when it was dismissed, so neither action runs.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == forMessage) whereUsed(group, message);
    // An empty message asks for the whole group.
    if (chosen == forGroup) whereUsed(group, QString());
}

void TFormOverview::applyFilter() {
    // proxy_ is the OverviewFilter that the constructor makes, so the cast matches it.
    static_cast<OverviewFilter*>(proxy_)->setText(EdOverviewFilter->text());
    updateCount();
}

void TFormOverview::updateCount() {
    // The rows that pass the filter, not all 64.
    LbOverviewCount->setText(trTextWith("overview.count", language_, QString::number(proxy_->rowCount())));
}

// ---------------------------------------------------------------- where used

TFormWhereUsed::TFormWhereUsed(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FormWhereUsed"));
    resize(520, 420);
    LbWhereUsed = new QLabel(this);
    LbWhereUsed->setObjectName(QStringLiteral("LbWhereUsed"));
    LbWhereUsed->setWordWrap(true);
    ListWhereUsed = new QListWidget(this);
    ListWhereUsed->setObjectName(QStringLiteral("ListWhereUsed"));
    BtWhereUsedGoTo = new QPushButton(this);
    BtWhereUsedGoTo->setObjectName(QStringLiteral("BtWhereUsedGoTo"));
    // Enter in the window triggers Go to.
    BtWhereUsedGoTo->setDefault(true);
    BtWhereUsedClose = new QPushButton(this);
    BtWhereUsedClose->setObjectName(QStringLiteral("BtWhereUsedClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtWhereUsedGoTo);
    buttons->addWidget(BtWhereUsedClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LbWhereUsed);
    layout->addWidget(ListWhereUsed, 1);
    layout->addLayout(buttons);
    // Activating an entry (double-click or Enter) does the same as the button.
    connect(ListWhereUsed, &QListWidget::itemActivated, this, [this] { goToCurrent(); });
    connect(BtWhereUsedGoTo, &QPushButton::clicked, this, [this] { goToCurrent(); });
    connect(BtWhereUsedClose, &QPushButton::clicked, this, &QWidget::close);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void TFormWhereUsed::show(const QString& group, const QString& message,
                          const std::vector<korvane::message::Use>& uses, const QString& language) {
    const std::string lang = language.toStdString();
    // Stored before Lokalisierung, which builds the title and label from them.
    group_ = group;
    message_ = message;
    count_ = static_cast<int>(uses.size());
    Lokalisierung(language);
    ListWhereUsed->clear();
    for (const korvane::message::Use& use : uses) {
        const QString element =
            fromStd(korvane::Translate(korvane::Wie_lautet_EingabeElementName(use.element), lang));
        // For a whole group each entry also names its message; for a single message, only the
        // configuration and the element.
        const QString text =
            message.isEmpty()
                ? fromStd(korvane::textWithAll("overview.whereUsed.rowMessage", lang,
                                               {use.configuration, element.toStdString(), use.message}))
                : fromStd(korvane::textWithAll("overview.whereUsed.row", lang,
                                               {use.configuration, element.toStdString()}));
        auto* item = new QListWidgetItem(text, ListWhereUsed);
        // Configuration and element go on the item, so goToCurrent needs no lookup.
        item->setData(Qt::UserRole, fromStd(use.configuration));
        item->setData(Qt::UserRole + 1, use.element);
    }
    // With no uses there is nothing to go to; the label then shows the none text.
    BtWhereUsedGoTo->setEnabled(!uses.empty());
    if (!uses.empty()) ListWhereUsed->setCurrentRow(0);
    // QWidget::show named explicitly, because this class's own show with arguments hides it.
    QWidget::show();
    raise();
    activateWindow();
    ListWhereUsed->setFocus();
}

void TFormWhereUsed::Lokalisierung(const QString& language) {
    setWindowTitle(message_.isEmpty() ? trTextWith("overview.whereUsed.titleGroup", language, group_)
                                      : trTextWith("overview.whereUsed.titleMessage", language, message_));
    BtWhereUsedGoTo->setText(trText("overview.whereUsed.goTo", language));
    BtWhereUsedClose->setText(trText("overview.whereUsed.close", language));
    LbWhereUsed->setText(count_ == 0
                             ? trText("overview.whereUsed.none", language)
                             : trTextWith("overview.whereUsed.count", language, QString::number(count_)));
}

void TFormWhereUsed::goToCurrent() {
    QListWidgetItem* item = ListWhereUsed->currentItem();
    // Does nothing without a current entry or a goTo callback.
    if (!item || !goTo) return;
    goTo(item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toInt());
}
