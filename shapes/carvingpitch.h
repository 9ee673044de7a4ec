#pragma once
// How a picture is laid on the machine for relief carving: the length of one
// pixel (the pitch, the same along X and Y), kept to four decimals and to a
// whole number of motor steps, and the X/Y/Z steps snapped to whole pixels or
// motor steps. Pure logic for the image-carving window; lengths in mm,
// combined in 1/10000 mm.
#include <QSize>

class CCarvingPitch
{
public:
    CCarvingPitch() = delete;

    // x written with four decimals and read back.
    static double Round4(double x);

    // Lengths are shown and written with four decimals: a step within half
    // of 1/10000 mm of a whole number of pixels is that many pixels (a hair
    // more, for the binary fractions of numbers such as 0.66875).
    static constexpr double HALF_UNIT = 0.0000501;
    // The length of nPixels pixels of pitch mm: an X or Y step of the
    // carving grid. Not rounded: pixels of whole motor steps (0.334375 mm
    // is 214 steps of 0.0015625 mm) give steps of whole motor steps.
    static double PixelSteps(int nPixels, double pitch) { return nPixels * pitch; }

    // The value raised to the next whole multiple of quantum when it is not
    // one already (adjusted says so); a quantum below one unit leaves it.
    static double RaiseToMultiple(double value, double quantum, bool& adjusted);
    // The value lowered to the whole multiple of quantum below it, but never
    // below one quantum (a typed X or Y step to whole pixels of the pitch).
    // A value that reads as a whole multiple with four decimals is one; the
    // multiple itself is not rounded (PixelSteps). Adjusted when the result
    // does not read as the value typed.
    static double LowerToMultiple(double value, double quantum, bool& adjusted);

    // The sizes of a carving after the operator typed one side.
    struct stLayout
    {
        double m_fPitch = 0;  // mm per pixel
        double m_fLength = 0; // X extent
        double m_fWidth = 0;  // Y extent
        bool m_bAdjusted = false; // the pitch had to be raised to whole motor steps
    };
    // From the length (X) over the picture's width in pixels, the pitch a
    // whole number of X motor steps; the width follows the picture's height.
    // A length whose pitch already is whole motor steps is kept as typed; so
    // is one that reads with four decimals as a whole number of pixels of
    // whole motor steps (a length this rule gave before, loaded again or
    // typed as shown), laid at exactly those pixels. A length that is not
    // a whole number of its pitch's pixels becomes one.
    static stLayout FromLength(double fLength, QSize picture, double fMotorStepX);
    // The same from the width (Y) over the picture's height.
    static stLayout FromWidth(double fWidth, QSize picture, double fMotorStepY);
};
