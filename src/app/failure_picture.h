// The picture of a failed expect-frame, for the results window. Apart from
// the window's widgets: the frames library names its colours as they do.
#pragma once

#include <QImage>

struct PlayFailure;

// Expected, actual and difference under the failure's caption, as the
// runner writes them; the actual frame alone when the golden could not be
// read; null for a failure without frames.
QImage FailurePicture(const PlayFailure& failure);
