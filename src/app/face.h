// The instrument-face picture behind the window's keys and LCD view.
#pragma once

#include <QImage>
#include <QPointF>

class QPainter;

// The 310 x 310 face: bezel, LCD window, lamp socket, three keys and the
// knob, drawn in code; transparent outside the rounded bezel.
QImage DrawInstrumentFace();

// The painted knob's skirt on the face, in face pixels.
inline constexpr QPointF kFaceKnobCentre(262, 44);
inline constexpr qreal kFaceKnobRadius = 26;

// The knob's cap with its index mark at `indexDegrees` (clockwise from the
// right, as the screen's y runs down): the face draws it at rest, the
// window's knob draws it again where turns have left it.
inline constexpr double kKnobIndexDegrees = -60;
inline constexpr double kKnobDetentDegrees = 15;
void DrawKnobCap(QPainter& p, QPointF centre, double indexDegrees);
