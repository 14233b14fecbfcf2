#pragma once
// The surface map: a drawn picture of the control surface on which every one
// of the 64 input elements is a clickable picture of its own.
//
// This header gives the main window everything it needs to put the map on its
// background panel: the plain picture class TImage, the four colour states,
// the five pre-rendered image lists, the builder that lays out the decorative
// artwork and the 64 element pictures at their fixed places, the colouring
// helper, the fader move, and the tag lookup of an element's picture.

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <array>
#include <functional>
#include <map>

#include "surface_layout.h"

class QLabel;

namespace korvane {

// The plain picture class of the map. Shows its picture unscaled at its top
// left corner, so a picture larger than its image (a 28x73 fader showing a
// 28x68 image) leaves the rest transparent. Carries an integer Tag (0 for the
// decoration, the element number for element pictures, 64 for element 0).
//
// Element pictures are focusable: Tab walks over them, the arrow keys move
// the focus to the nearest element picture in that direction, Space or Enter
// acts like a left click, and a focus frame is drawn while one has the focus.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)

public:
    explicit TImage(QWidget* parent = nullptr);

    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // The hint exactly as set (line breaks "\n\r" included); the tooltip
    // shows it with the carriage returns dropped.
    QString Hint() const { return hint_; }
    void setHint(const QString& hint);

    // Replaces the shown picture and repaints at once. artwork, where given,
    // draws the same picture at a number of device pixels per design pixel;
    // a scaled map or a high-density screen then shows it drawn anew at its
    // size, sharp, instead of the enlarged picture.
    using Artwork = std::function<QPixmap(qreal ratio)>;
    void setPicture(const QPixmap& picture, Artwork artwork = {});
    const QPixmap& picture() const { return picture_; }

    // Whether the picture reacts to clicks and keys and takes the focus.
    // Decorative pictures are not clickable: their clicks fall through to
    // the panel beneath.
    void setClickable(bool clickable);
    bool isClickable() const { return clickable_; }

    // Lit: the control is held down on the device (a pressed button), shown
    // as a light over the picture whatever its colour.
    void setLit(bool lit);
    bool isLit() const { return lit_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int tag_ = 0;
    QString hint_;
    QPixmap picture_;
    Artwork artwork_;
    QPixmap drawn_;  // artwork_ at drawnRatio_ for picture_
    qreal drawnRatio_ = 0.0;
    qint64 drawnKey_ = 0;
    bool clickable_ = false;
    bool pressed_ = false;
    bool lit_ = false;
};

// Four images of one size, one per colour state (index = TEingabeElementFarbe).
class ImageList {
public:
    using Draw = QPixmap (*)(TEingabeElementFarbe state, qreal ratio);
    ImageList(QSize size, std::array<QPixmap, 4> images, Draw draw = nullptr);
    QSize size() const { return size_; }
    int count() const { return 4; }
    // The image of a state; a null pixmap for an index outside 0..3.
    QPixmap image(int index) const;
    // The image of a state drawn at ratio device pixels per design pixel
    // (kept for the ratios last asked for); the plain image without a
    // drawing function or at ratio 1.
    QPixmap image(int index, qreal ratio) const;

private:
    QSize size_;
    std::array<QPixmap, 4> images_;
    Draw draw_;
    mutable std::map<std::pair<int, int>, QPixmap> drawn_;
};

// The five lists, drawn once on first use and kept for the whole run (needs a
// QGuiApplication). Faders 28x68, buttons 28x20, encoders 32x32, jog shuttle
// 177x193, jog-wheel position markers 13x13.
const ImageList& ImageListFader();
const ImageList& ImageListTaster();
const ImageList& ImageListInk();
const ImageList& ImageListJog();
const ImageList& ImageListJogAussen();

// The list that colours a picture with this tag: 1..8 or 64 faders, 9..28
// buttons, 29..46 encoders, 47 jog shuttle, 48..63 jog-wheel positions;
// nullptr for any other tag, so a decoration (Tag 0) is never coloured.
const ImageList* imageListForTag(int tag);

// Element numbers in the order the keyboard walks the map: strip by strip
// (upper knob, lower knob, key, fader), the function keys, the transport
// keys, the shuttle, then the wheel positions around the ring from -8 to +7.
// SurfaceMap sets this focus chain; a window that chains its own controls in
// front of the map can continue with it.
const std::array<int, 64>& elementTabOrder();

// Where the main window puts its description memo; the map leaves it free.
inline constexpr int kMemoX = 668, kMemoY = 8, kMemoWidth = 321, kMemoHeight = 81;

// The labels of what each element sends, drawn over the map. It covers the
// whole panel above the element pictures but lets every click and key
// through to what lies beneath, and draws through paintElementLabels, so the
// map and the printed sheet label alike.
class SurfaceLabels : public QWidget {
    Q_OBJECT

public:
    explicit SurfaceLabels(QWidget* background);

    // An empty text takes the element's label away. Repaints only on a change.
    void setLabel(int element, const QString& text);
    void setRingLabel(const QString& text);
    QString label(int element) const;
    const QString& ringLabel() const { return ring_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QString, 64> labels_;
    QString ring_;
};

// Builds the map on the given panel (which gets its fixed size 995x401 and
// its background colour): the decorative pictures Image1..Image9, Image10,
// Image14 and Label5 (Tag 0, not clickable), then the 64 element pictures,
// each a clickable TImage with objectName = component name, Tag = element
// number (64 for element 0), coloured EEIMG_BLUE until the main window
// colours them. The panel owns every widget created here.
class SurfaceMap {
public:
    explicit SurfaceMap(QWidget* pnBackground);

    QWidget* background() const { return background_; }
    // The picture of an element 0..63, nullptr otherwise.
    TImage* element(int number) const;
    const std::array<TImage*, 64>& elements() const { return elements_; }
    // Decorative pictures: 1..9 strips, 10 function keys, 14 transport keys.
    TImage* decoration(int imageNumber) const;
    QLabel* label5() const { return label5_; }

private:
    QWidget* background_;
    std::array<TImage*, 64> elements_{};
    std::array<TImage*, 15> decorations_{};
    QLabel* label5_ = nullptr;
};

// Copies image Farbe of the list chosen by the picture's tag into the
// picture and repaints it. Nothing for no picture, a tag without a list, or
// a state outside the four.
void EingabeElementFaerben(TImage* ImageToChange, TEingabeElementFarbe Farbe);

// Top edge of a fader picture for a 14-bit value: trunc(222 - Value/16383*167),
// Value clamped to 0..16383 (0 gives 222, 16383 gives 55).
int faderTop(int Value);

// Moves the picture of fader Fadernummer (0..8) found under root to faderTop(Value).
// Nothing for another element number or when no such picture exists.
void SetFader(QObject* root, int Fadernummer, int Value);

// The element picture an arrow key moves the focus to from picture from:
// among the clickable, visible and enabled pictures beside it, the nearest
// whose centre lies ahead within a cone of about 63 degrees to either side,
// sideways distance counting twice. nullptr when there is none (the edge of
// the map) or for a key other than the four arrows.
TImage* nextElementPicture(const TImage* from, int arrowKey);

// The picture of an element under root: among all descendants whose class is
// exactly TImage (not derived from it), the last whose Tag equals the element
// number, 64 standing for element 0. nullptr when none has that tag.
TImage* Get_EingabeElement_By_Number(QObject* root, int EingabeElementNummer);

}  // namespace korvane
