// The instrument-face picture behind the window's keys and LCD view.
#pragma once

#include <QImage>
#include <QPointF>

// The 310 x 310 face: bezel, LCD window, lamp socket, three keys and the
// knob, drawn in code; transparent outside the rounded bezel.
QImage DrawInstrumentFace();

// The painted knob's skirt on the face, in face pixels.
inline constexpr QPointF kFaceKnobCentre(262, 44);
inline constexpr qreal kFaceKnobRadius = 26;
