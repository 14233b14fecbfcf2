// The dialog interface: the silent default, the scripted fake's answer queue
// and record, and the real boxes' mapping of buttons to answers.
#include "dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "form_neu_objekt.h"
#include "form_verschiebe_message.h"

using korvane::ScriptedDialogs;

// Each private slot is one test that QTEST_MAIN runs in the order declared, and each `_data` slot
// feeds rows to the slot of the same name. The real boxes are modal, so each test queues a
// zero-delay timer that works the box once its event loop is running.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void silentDefaultNeverAgrees() {
        // Nothing installed: a question must not block and must not say Yes,
        // a prompt must not invent a name.
        korvane::ScopedDialogs none(nullptr);
        QVERIFY(!korvane::dialogs().question(QStringLiteral("Delete?")));
        QVERIFY(!korvane::dialogs().prompt(QStringLiteral("c"), QStringLiteral("l"), QStringLiteral("x")));
        QVERIFY(!korvane::dialogs().openFile(QStringLiteral("c"), {}, {}));
    }

    void scriptedAnswersInOrderAndRecords() {
        ScriptedDialogs fake;
        korvane::ScopedDialogs scope(&fake);
        fake.setNextAnswer(true);
        fake.setNextAnswer(false);
        fake.setNextText(QStringLiteral("Neu 1"));
        fake.setNextText(std::nullopt);
        fake.setNextFile(QStringLiteral("/tmp/a.xml"));

        auto& d = korvane::dialogs();
        QVERIFY(d.question(QStringLiteral("q1")));
        QVERIFY(!d.question(QStringLiteral("q2")));
        QVERIFY(!d.question(QStringLiteral("q3")));  // queue empty: No
        QCOMPARE(d.prompt(QStringLiteral("Cap"), QStringLiteral("Name"), QStringLiteral("init")).value(),
                 QStringLiteral("Neu 1"));
        QVERIFY(!d.prompt(QStringLiteral("Cap"), QStringLiteral("Name"), {}));
        QCOMPARE(d.saveFile(QStringLiteral("Save"), QStringLiteral("/tmp"), QStringLiteral("*.xml")).value(),
                 QStringLiteral("/tmp/a.xml"));
        d.error(QStringLiteral("e"));
        d.info(QStringLiteral("i"));

        // The third question, answered from an empty queue, is still recorded.
        QCOMPARE(fake.texts(ScriptedDialogs::Kind::Question),
                 (QStringList{QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3")}));
        QCOMPARE(fake.texts(ScriptedDialogs::Kind::Error), QStringList{QStringLiteral("e")});
        QCOMPARE(fake.texts(ScriptedDialogs::Kind::Info), QStringList{QStringLiteral("i")});
        // There are eight entries: three questions, two prompts, one saveFile, one error and one
        // info.
        QCOMPARE(fake.count(), std::size_t(8));
        // The three questions take indices 0 to 2, so index 3 is the first prompt, with its
        // caption, label and initial text.
        const auto& prompt = fake.shown()[3];
        QCOMPARE(prompt.caption, QStringLiteral("Cap"));
        QCOMPARE(prompt.text, QStringLiteral("Name"));
        QCOMPARE(prompt.initial, QStringLiteral("init"));
    }

    // Installing `inner` inside the block makes it current only until `b` is destroyed. After that
    // the earlier `outer` is current again, so each fake records just its own error.
    void scopeRestoresPrevious() {
        ScriptedDialogs outer, inner;
        korvane::ScopedDialogs a(&outer);
        {
            korvane::ScopedDialogs b(&inner);
            korvane::dialogs().error(QStringLiteral("inner"));
        }
        korvane::dialogs().error(QStringLiteral("outer"));
        QCOMPARE(inner.texts(ScriptedDialogs::Kind::Error), QStringList{QStringLiteral("inner")});
        QCOMPARE(outer.texts(ScriptedDialogs::Kind::Error), QStringList{QStringLiteral("outer")});
    }

    // The real question box: pressing Yes gives true, No and Escape give
    // false; the box caption and its two buttons follow the interface language.
    void realQuestionMapsButtons_data() {
        QTest::addColumn<QString>("language");
        // The values 0 and 1 click the Yes and No buttons, and 2 sends the Escape key to the box.
        QTest::addColumn<int>("press");  // 0 Yes, 1 No, 2 Escape
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("buttons");  // Yes, No
        QTest::newRow("yes de") << "de" << 0 << true << "Bestätigen" << QStringList{"&Ja", "&Nein"};
        QTest::newRow("no de") << "de" << 1 << false << "Bestätigen" << QStringList{"&Ja", "&Nein"};
        QTest::newRow("no en") << "en" << 1 << false << "Confirm" << QStringList{"&Yes", "&No"};
        QTest::newRow("escape") << "en" << 2 << false << "Confirm" << QStringList{"&Yes", "&No"};
    }
    void realQuestionMapsButtons() {
        QFETCH(QString, language);
        QFETCH(int, press);
        QFETCH(bool, expected);
        QFETCH(QString, caption);
        QFETCH(QStringList, buttons);
        korvane::setUiLanguage(language);
        korvane::QtDialogs real;
        QString seenCaption;
        QStringList seenButtons;
        // real.question blocks in the box's own event loop. The zero-delay timer fires inside that
        // loop, so the box is the active modal widget by then.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seenCaption = box->windowTitle();
            // The caption and labels are read before the click, because the click closes the box.
            seenButtons =
                QStringList{box->button(QMessageBox::Yes)->text(), box->button(QMessageBox::No)->text()};
            if (press == 0)
                box->button(QMessageBox::Yes)->click();
            else if (press == 1)
                box->button(QMessageBox::No)->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(real.question(QStringLiteral("Really?")), expected);
        QCOMPARE(seenCaption, caption);
        QCOMPARE(seenButtons, buttons);
        // The language goes back to German because later tests expect German labels such as
        // "Abbrechen".
        korvane::setUiLanguage(QStringLiteral("de"));
    }

    // The name dialog, shown again and again like the one made at start:
    // the buttons read the same in both languages, every way out but OK and
    // Enter counts as cancel (also right after an earlier confirmation), and
    // an empty name confirmed is still a confirmation (the caller decides).
    void realNameDialogAnswers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("cancel button") << "cancel"
                                       << "typed" << false;
        QTest::newRow("OK with an empty name") << "ok"
                                               << "" << true;
        // This row comes after the row confirmed with OK, and the dialog is shared across rows. It
        // checks that an earlier confirmation does not carry over into the next showing.
        QTest::newRow("close box right after a confirmation") << "close"
                                                              << "typed" << false;
        QTest::newRow("Enter in the name") << "enter"
                                           << "Drums" << true;
        QTest::newRow("Escape") << "escape"
                                << "typed" << false;
    }
    void realNameDialogAnswers() {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(bool, confirmed);
        // The dialog is made on the first row only and then kept in the member, so every later row
        // shows the same instance again.
        if (!nameDialog) nameDialog = std::make_unique<TFormNeuObjekt>();
        TFormNeuObjekt& dialog = *nameDialog;
        korvane::QtDialogs real;
        real.setNameDialog(&dialog);
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TFormNeuObjekt*>(QApplication::activeModalWidget());
            QVERIFY(dlg == &dialog);
            // The caption goes to the window title, the label text to Label1, and the initial
            // value to EditName.
            seen = QStringList{dlg->windowTitle(), dlg->Label1->text(), dlg->EditName->text(),
                               dlg->btOK->text(), dlg->btCancel->text()};
            // The focus must already be in the name field, so that typing and Enter or Escape
            // reach it.
            QCOMPARE(dlg->focusWidget(), dlg->EditName);
            dlg->EditName->setText(typed);
            if (how == QLatin1String("ok")) QTest::mouseClick(dlg->btOK, Qt::LeftButton);
            if (how == QLatin1String("cancel")) QTest::mouseClick(dlg->btCancel, Qt::LeftButton);
            if (how == QLatin1String("close")) dlg->close();
            if (how == QLatin1String("enter")) QTest::keyClick(dlg->EditName, Qt::Key_Return);
            if (how == QLatin1String("escape")) QTest::keyClick(dlg->EditName, Qt::Key_Escape);
        });
        const auto answer = real.prompt(QStringLiteral("New"), QStringLiteral("Name"), QStringLiteral("x"));
        QCOMPARE(seen, (QStringList{"New", "Name", "x", "OK", "Abbrechen"}));
        QCOMPARE(answer.has_value(), confirmed);
        // The dialog's own OK flag must match the answer, including after the earlier row that
        // confirmed.
        QCOMPARE(dialog.OK, confirmed);
        // A confirmed empty name comes back as an empty string, not as no value.
        if (confirmed) QCOMPARE(*answer, typed);
    }

    void realTargetGroupDialogGivesTheListText() {
        korvane::QtDialogs real;
        const QStringList groups{"keine Zuordnung", "G", "H"};
        for (const QString& how :
             {QStringLiteral("choose"), QStringLiteral("type"), QStringLiteral("cancel")}) {
            QStringList seen;
            QTimer::singleShot(0, [&] {
                auto* dlg = qobject_cast<TFormVerschiebeMessage*>(QApplication::activeModalWidget());
                QVERIFY(dlg);
                seen = QStringList{dlg->windowTitle(), dlg->Label1->text(), dlg->cb_Group->currentText(),
                                   dlg->bt_OK->text(), dlg->bt_Cancel->text()};
                // Choosing index 2 selects "H", and the answer is that list text.
                if (how == QLatin1String("choose")) dlg->cb_Group->setCurrentIndex(2);
                // Typing into the combo's edit field gives the typed text back as is, even though
                // it is not one of the groups.
                if (how == QLatin1String("type")) dlg->cb_Group->setEditText(QStringLiteral("typed"));
                QTest::mouseClick(how == QLatin1String("cancel") ? dlg->bt_Cancel : dlg->bt_OK,
                                  Qt::LeftButton);
            });
            const auto answer = real.chooseGroup(QStringLiteral("Move"), QStringLiteral("Where?"), groups, 1);
            QCOMPARE(seen, (QStringList{"Move", "Where?", "G", "OK", "Abbrechen"}));
            if (how == QLatin1String("choose")) QCOMPARE(answer.value_or("none"), QStringLiteral("H"));
            if (how == QLatin1String("type")) QCOMPARE(answer.value_or("none"), QStringLiteral("typed"));
            if (how == QLatin1String("cancel")) QVERIFY(!answer);
        }
    }

    // A box belongs to the window the user works in, not to the main window
    // the boxes were installed with: it comes up over that window, which
    // then gets the focus back when it closes.
    void realBoxBelongsToTheActiveWindow_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("error") << "error";
        QTest::newRow("question") << "question";
        QTest::newRow("name dialog") << "prompt";
    }
    // The boxes are installed with `main`, while `other` is made the active window. A box counts
    // as correct only when it is owned by `other`.
    void realBoxBelongsToTheActiveWindow() {
        QFETCH(QString, box);
        if (!nameDialog) nameDialog = std::make_unique<TFormNeuObjekt>();
        QWidget main, other;
        main.setWindowTitle(QStringLiteral("main"));
        other.setWindowTitle(QStringLiteral("other"));
        main.show();
        other.show();
        other.activateWindow();
        // This waits for the window system to activate `other`, so that it is the active window
        // when the box opens.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        korvane::QtDialogs real(&main);
        real.setNameDialog(nameDialog.get());
        bool overOther = false;
        QTimer::singleShot(0, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            QVERIFY(shown);
            // Either ownership counts: a widget parent, or a transient parent set on the native
            // window.
            overOther =
                shown->parentWidget() == &other ||
                (shown->windowHandle() && shown->windowHandle()->transientParent() == other.windowHandle());
            // A question box has No, and an error box only Ok. Clicking the one that is present
            // ends the modal loop. The name dialog is ended by its Cancel button.
            if (auto* message = qobject_cast<QMessageBox*>(shown))
                message
                    ->button(message->standardButtons() & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok)
                    ->click();
            else
                nameDialog->btCancel->click();
        });
        if (box == QLatin1String("error")) real.error(QStringLiteral("e"));
        if (box == QLatin1String("question")) real.question(QStringLiteral("q"));
        if (box == QLatin1String("prompt")) real.prompt(QStringLiteral("c"), QStringLiteral("l"), {});
        // Handing the focus back is the window system's part; it follows
        // the owner that was given.
        QVERIFY(overOther);
        real.setNameDialog(nullptr);
    }

private:
    // Made once and shown for every row, as the program does.
    std::unique_ptr<TFormNeuObjekt> nameDialog;
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
