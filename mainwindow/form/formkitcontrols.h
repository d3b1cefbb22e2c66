// Creation of the form's kit controls (the instrument kit's and the maker's own controls).
// Kept apart from the skinned controls' creation: the two kits' headers may not meet in one
// source file (both declare an alignment type of the same name).
#pragma once

#include <QImage>
#include <QString>
#include <functional>

#include "mainwindow/form/formdata.h"
#include "snkins/quor/dpirescale.h"

class QObject;
class QWidget;
class TVrBitmapList;

// A graphic of the skin pack by name (a null image for an unknown name).
using GraphicSource = std::function<QImage(const QString&)>;

// Creates the control of section `c` on `parent`, in its start state, or returns null when
// `c`'s class is not a kit class. `pictures` gives a form picture by name (the platter);
// `scale` rescales the lengths the control takes as designed when the data gives none.
QWidget* createKitControl(const FormData::Control& c, QWidget* parent, TVrBitmapList* list,
                          const GraphicSource& graphics, const GraphicSource& pictures, const DpiRescale& scale = {});

// The family of the form's text face (DejaVu Sans Condensed Bold), loaded once; empty when the
// system lacks it.
QString formFontFamily();

// Gives the caption of a picture button (TquorButton) the text colours of its graphic's `look`
// (formlook.h) on each of its faces and the form's text face, `pixels` high (0: 12, whose
// capitals are 9 pixels high) and narrowed, so that a caption set while the program runs (a
// sample's name) reads like the ones the art generator draws.
void setCaptionLook(QWidget* w, const QString& look, int pixels, const DpiRescale& scale = {});

// Sets the position of a kit control that has one.
void applyKitPosition(QWidget* w, int position);

// The bitmap list named `name`, owned by `owner`, loaded from a bitmap list stream file (throws
// EVrException when it does not load).
TVrBitmapList* createBitmapList(QObject* owner, const QString& name, const QString& stream);
QObject* bitmapListObject(TVrBitmapList* list);
