#include "shapes/shapeeditrules.h"

#include <cmath>

#include "core/AppConfig.h"
#include "core/UnitConverter.h"

double CShapeEditRules::ButtonValue(const QString& strText)
{
    return strText.section(QLatin1Char('\n'), 0, 0).toDouble();
}

QString CShapeEditRules::ButtonText(double fValue, int iDecimals, const QString& strCaption)
{
    return QString::number(fValue, 'f', iDecimals) + QStringLiteral("\n") + strCaption;
}

stFloatPoint CShapeEditRules::DepthRange()
{
    stFloatPoint range;
    range.x = AppConfig::m_bHomeSensorsUsed ? AppConfig::m_fAxisNegDirLimit[Z_AXIS] : -10000.0;
    range.y = -AppConfig::m_fAxisMovPerPulse[Z_AXIS];
    return range;
}

stFloatPoint CShapeEditRules::ZStepRange()
{
    stFloatPoint range;
    range.x = AppConfig::m_fAxisMovPerPulse[Z_AXIS];
    range.y = AppConfig::m_bHomeSensorsUsed ? -AppConfig::m_fAxisNegDirLimit[Z_AXIS] : 10000.0;
    return range;
}

double CShapeEditRules::WholeMotorSteps(double fValue, double fStep)
{
    double fSteps = 0.0;
    if (!WholeStepsOf(fValue, fStep, fSteps))
        return fValue;
    return std::ceil(fSteps) * fStep;
}

bool CShapeEditRules::WholeStepsOf(double fValue, double fStep, double& fSteps)
{
    // Counted in steps of the exact travel (a 640-steps-a-mm axis steps
    // 0.0015625 mm, no whole number of internal units). Within a millionth
    // of a step a value is taken as whole: the decimals a value is kept
    // with in files must not make it one step more.
    if (!std::isfinite(fValue) || !std::isfinite(fStep) || fStep * 10000.0 < 1.0 - 1e-9)
        return false;
    fSteps = fValue / fStep;
    return std::fabs(fSteps - std::round(fSteps)) >= 1e-6;
}
