#include "shapes/carvingpitch.h"

#include "core/UnitConverter.h"
#include "shapes/shapeeditrules.h"

#include <QString>

#include <algorithm>
#include <cmath>

double CCarvingPitch::Round4(double x)
{
    return QString::number(x, 'f', 4).toDouble();
}

double CCarvingPitch::RaiseToMultiple(double value, double quantum, bool& adjusted)
{
    // Raised values are at least one internal unit above value.
    const double raised = CShapeEditRules::WholeMotorSteps(value, quantum);
    adjusted = raised != value;
    return raised;
}

double CCarvingPitch::LowerToMultiple(double value, double quantum, bool& adjusted)
{
    adjusted = false;
    if (!(quantum > 0.0) || !std::isfinite(value) || !std::isfinite(quantum))
        return value;
    // Never below one quantum: a step of less than one pixel is one pixel.
    const double fCount = std::clamp(std::floor((value + HALF_UNIT) / quantum), 1.0, 1e9);
    const double result = PixelSteps(int(fCount), quantum);
    adjusted = Round4(result) != Round4(value);
    return result;
}

CCarvingPitch::stLayout CCarvingPitch::FromLength(double fLength, QSize picture, double fMotorStepX)
{
    stLayout layout;
    layout.m_fLength = fLength;
    if (picture.width() <= 0 || picture.height() <= 0)
        return layout;
    const double fExact = fLength / picture.width();
    layout.m_fPitch = RaiseToMultiple(Round4(fExact), fMotorStepX, layout.m_bAdjusted);
    // A length that already lays the picture at whole motor steps, as it
    // reads with four decimals (20.0625 mm over 60 pixels is 214 steps of
    // 0.0015625 mm, the length this rule gives for 20 mm; 33.7719 mm over
    // 101 pixels reads as 214 of them too), keeps that pitch: the pitch with
    // four decimals, 0.3344, would be raised a step. The pitch is the one
    // the rule raises to (214 x 0.0015625) and the length its whole pixels,
    // so a picture laid at 214 steps is laid alike, to the last bit, however
    // its length was given, and its steps read alike (two pixels, 0.66875
    // mm, as 0.6688).
    if (layout.m_bAdjusted) {
        const double fSteps = std::round(fExact / fMotorStepX);
        const double fPitch = fSteps * fMotorStepX;
        if (fSteps >= 1.0 && std::fabs(picture.width() * fPitch - fLength) <= HALF_UNIT) {
            layout.m_fPitch = fPitch;
            layout.m_fLength = picture.width() * fPitch;
            layout.m_bAdjusted = false;
        }
    }
    // A length whose pixels only read as whole motor steps with four
    // decimals (300.04 mm over 1000 pixels on 0.001 mm steps) is laid at
    // the pitch shown, so the carving's steps are whole motor steps too.
    if (!layout.m_bAdjusted && std::fabs(picture.width() * layout.m_fPitch - fLength) > HALF_UNIT)
        layout.m_bAdjusted = true;
    if (layout.m_bAdjusted)
        layout.m_fLength = picture.width() * layout.m_fPitch;
    layout.m_fWidth = picture.height() * layout.m_fPitch;
    return layout;
}

CCarvingPitch::stLayout CCarvingPitch::FromWidth(double fWidth, QSize picture, double fMotorStepY)
{
    stLayout layout = FromLength(fWidth, picture.transposed(), fMotorStepY);
    std::swap(layout.m_fLength, layout.m_fWidth);
    return layout;
}
