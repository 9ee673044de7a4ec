#include "control/arcgeometry.h"

#include "gcode/gcodewords.h"
#include "core/UnitConverter.h"

#include <algorithm>
#include <cmath>

namespace {

double Coord(const stFloatPoint& pt, int axis)
{
    return axis == 0 ? pt.x : (axis == 1 ? pt.y : pt.z);
}

void SetCoord(stFloatPoint& pt, int axis, double value)
{
    (axis == 0 ? pt.x : (axis == 1 ? pt.y : pt.z)) = value;
}

// On 64 bits: the difference of two lengths near the ends of the internal
// range does not fit the unit's own 32 bits.
qint64 Units(double mm)
{
    return CUnitConverter::GetLong(mm);
}

bool InRange(const stFloatPoint& pt)
{
    return CUnitConverter::InRange(pt.x) && CUnitConverter::InRange(pt.y) && CUnitConverter::InRange(pt.z);
}

double Rnd(double mm)
{
    return CUnitConverter::GetRndDouble(mm);
}

// How far an arc's end may lie off the circle through its start: a small
// allowance in the program's own unit, and beyond it a thousandth of the
// radius, but never more than a hundred allowances. This takes the rounding
// of CAM and DXF numbers at any radius and refuses an end that was mistyped.
constexpr double END_OFF_CIRCLE_MM = 0.02 * M_SQRT2;
constexpr double END_OFF_CIRCLE_INCH = 0.002 * M_SQRT2;
constexpr double END_OFF_CIRCLE_RELATIVE = 0.001;
constexpr double END_OFF_CIRCLE_MAX_ALLOWANCES = 100.0;

// Bounds the number of points of one arc (a full circle of radius R at arc
// step h has about 4R/h of them).
constexpr double MAX_ARC_POINTS = 20e6;

} // namespace

const QString& CArcGeometry::ArcOutOfRangeMsg()
{
    static const QString msg = QStringLiteral("Error: Arc beyond the length range of +-") +
                               QString::number(CUnitConverter::MAX_LENGTH, 'f', 4) + QStringLiteral(" mm");
    return msg;
}

const QString& CArcGeometry::ArcTooSmallMsg()
{
    static const QString msg = QStringLiteral("Error: Arc too small to execute: Arc Radius");
    return msg;
}

CArcGeometry::CArcGeometry(const stArcSettings& settings)
    : m_Settings(settings)
{
}

QList<stArcWord> CArcGeometry::ParseWords(const std::vector<std::string>& tokens)
{
    QList<stArcWord> words;
    words.reserve(qsizetype(tokens.size()));
    for (const std::string& token : tokens) {
        // A comment holds no words.
        if (CGCodeWords::IsComment(token))
            break;
        stArcWord word;
        word.cLetter = CGCodeWords::Letter(token);
        word.fValue = CGCodeWords::DoubleValue(token);
        words.append(word);
    }
    return words;
}

CArcGeometry::stPlane CArcGeometry::Plane() const
{
    if (m_Settings.iPlane == 17)
        return {0, 1, 2};
    if (m_Settings.iPlane == 18)
        return {0, 2, 1};
    return {1, 2, 0};
}

bool CArcGeometry::ClockwiseInFrame(const stGCodeEllipseInfo& arc) const
{
    // The (X, Z) frame of G18 shows the plane as seen from negative Y; G2 is
    // clockwise seen from positive Y, so it turns the other way in the frame.
    const bool cw = arc.m_eDir == DIR_CW;
    return m_Settings.iPlane == 18 ? !cw : cw;
}

double CArcGeometry::Step(int axis) const
{
    return m_Settings.fAxisStep[axis];
}

bool CArcGeometry::ParseArc(const QList<stArcWord>& words, const stFloatPoint& curPos, stGCodeEllipseInfo& arc)
{
    m_strError.clear();
    m_lstFeedSpeed.clear();
    const stPlane p = Plane();

    arc.m_StartPt = curPos;
    // A coordinate without its word stays where it is, a centre offset
    // without its word is 0.
    arc.m_EndPt = curPos;
    arc.m_CenterPt = curPos;
    arc.m_bFullCircle = false;
    arc.m_fRadius = 0.0;

    bool bRadius = false;
    double fRadius = 0.0;
    for (const stArcWord& word : words) {
        switch (word.cLetter) {
        case 'X':
        case 'Y':
        case 'Z': {
            const int axis = word.cLetter - 'X';
            double value = word.fValue * m_Settings.fUnitScale;
            if (m_Settings.bIncremental)
                value += Coord(curPos, axis);
            SetCoord(arc.m_EndPt, axis, value);
            break;
        }
        case 'I':
        case 'J':
        case 'K': {
            const int axis = word.cLetter - 'I';
            const double offset = word.fValue * m_Settings.fUnitScale;
            SetCoord(arc.m_CenterPt, axis,
                     std::fabs(offset) < Step(axis) ? Coord(curPos, axis) : Coord(arc.m_StartPt, axis) + offset);
            break;
        }
        case 'R':
            fRadius = word.fValue * m_Settings.fUnitScale;
            if (std::fabs(fRadius) < Step(p.u) || std::fabs(fRadius) < Step(p.v)) {
                m_strError = ArcTooSmallMsg();
                return false;
            }
            bRadius = true;
            break;
        case 'F':
        case 'S':
            m_lstFeedSpeed.append(word);
            break;
        default:
            break;
        }
    }

    // The centre of a radius arc is solved once the whole end point is known,
    // whatever the order of the words.
    if (bRadius) {
        arc.m_fRadius = fRadius;
        if (!FindArcCenter(arc))
            return false;
        arc.m_fRadius = std::fabs(fRadius);
    }
    if (!InRange(arc.m_EndPt) || !InRange(arc.m_CenterPt)) {
        m_strError = ArcOutOfRangeMsg();
        return false;
    }

    const double su = Coord(arc.m_StartPt, p.u), sv = Coord(arc.m_StartPt, p.v);
    const double cu = Coord(arc.m_CenterPt, p.u), cv = Coord(arc.m_CenterPt, p.v);
    if (std::fabs(cu - su) < Step(p.u) && std::fabs(cv - sv) < Step(p.v)) {
        m_strError = ArcTooSmallMsg();
        return false;
    }

    // An end within a motor step of the start is a whole circle. The end
    // keeps its own words: what lies between it and the start is where the
    // program goes on from (a G91 arc that ends a fraction of a step along
    // must not lose that fraction).
    if (std::fabs(Coord(arc.m_EndPt, p.u) - su) < Step(p.u) && std::fabs(Coord(arc.m_EndPt, p.v) - sv) < Step(p.v))
        arc.m_bFullCircle = true;

    if (!bRadius) {
        const double du = CUnitConverter::GetDouble(long(Units(cu) - Units(su)));
        const double dv = CUnitConverter::GetDouble(long(Units(cv) - Units(sv)));
        arc.m_fRadius = std::sqrt(du * du + dv * dv);
    }
    return true;
}

bool CArcGeometry::RadiiAgree(double r1, double r2) const
{
    const double diff = std::fabs(r2 - r1);
    // An inch program's numbers are rounded in inches.
    const double allowance = m_Settings.fUnitScale > 1.0 ? END_OFF_CIRCLE_INCH * m_Settings.fUnitScale
                                                         : END_OFF_CIRCLE_MM;
    return diff <= END_OFF_CIRCLE_MAX_ALLOWANCES * allowance &&
           (diff <= allowance || diff <= END_OFF_CIRCLE_RELATIVE * std::max(r1, r2));
}

bool CArcGeometry::EndOnCircle(const stGCodeEllipseInfo& arc)
{
    const stPlane p = Plane();
    const double cu = Coord(arc.m_CenterPt, p.u), cv = Coord(arc.m_CenterPt, p.v);
    const double r1 = std::hypot(Coord(arc.m_StartPt, p.u) - cu, Coord(arc.m_StartPt, p.v) - cv);
    const double r2 = std::hypot(Coord(arc.m_EndPt, p.u) - cu, Coord(arc.m_EndPt, p.v) - cv);
    if (RadiiAgree(r1, r2))
        return true;
    m_strError = QStringLiteral("Error: Arc end is off its circle: Radius to start ") + QString::number(r1, 'f', 4) +
                 QStringLiteral("mm, Radius to end ") + QString::number(r2, 'f', 4) +
                 QStringLiteral("mm, differ by ") + QString::number(std::fabs(r2 - r1), 'f', 4) +
                 QStringLiteral("mm");
    return false;
}

bool CArcGeometry::FindArcCenter(stGCodeEllipseInfo& arc)
{
    const stPlane p = Plane();
    const double su = Coord(arc.m_StartPt, p.u), sv = Coord(arc.m_StartPt, p.v);
    const double du = Coord(arc.m_EndPt, p.u) - su;
    const double dv = Coord(arc.m_EndPt, p.v) - sv;
    const double chord = std::hypot(du, dv);
    const double tolerance = std::max(Step(p.u), Step(p.v));
    if (chord < tolerance) {
        m_strError = QStringLiteral("Error: A full circle needs its centre (I, J, K), not a radius");
        return false;
    }
    const double radius = arc.m_fRadius;
    const double half = chord / 2.0;
    if (std::fabs(radius) < half - tolerance) {
        m_strError = ArcTooSmallMsg();
        return false;
    }
    // Distance of the centre from the middle of the chord, along the chord's
    // right-hand normal (dv, -du) / chord.
    const double rise = std::sqrt(std::max(0.0, radius * radius - half * half));
    const bool cw = ClockwiseInFrame(arc);
    const bool right = (cw && radius > 0.0) || (!cw && radius < 0.0);
    const double side = right ? 1.0 : -1.0;
    SetCoord(arc.m_CenterPt, p.u, su + du / 2.0 + side * rise * dv / chord);
    SetCoord(arc.m_CenterPt, p.v, sv + dv / 2.0 - side * rise * du / chord);
    return true;
}

bool CArcGeometry::GeneratePoints(const stGCodeEllipseInfo& arc, const stFloatPoint& curPos,
                                  QList<stFloatPoint>& points)
{
    m_strError.clear();
    points.clear();
    const stPlane p = Plane();
    const bool cw = ClockwiseInFrame(arc);
    const double cu = Coord(arc.m_CenterPt, p.u), cv = Coord(arc.m_CenterPt, p.v);
    const double su = Coord(arc.m_StartPt, p.u), sv = Coord(arc.m_StartPt, p.v);
    const double eu = Coord(arc.m_EndPt, p.u);
    const double ev = Coord(arc.m_EndPt, p.v);
    const double radius = arc.m_fRadius;
    // A circle smaller than a few arc steps would be cut as a line across
    // it: its points come closer together. The step never goes below one
    // internal length unit.
    const double h = std::max(std::min(m_Settings.fArcStep, radius / 4.0), 0.0001);
    if (!std::isfinite(radius) || radius * 4.0 / h > MAX_ARC_POINTS) {
        m_strError = QStringLiteral("Error: Arc too large for the arc step");
        return false;
    }

    const double r2 = Rnd(radius * radius);
    const double uMax = Rnd(cu + radius);
    const double uMin = Rnd(cu - radius);

    // An end beyond the circle's extreme by more than an arc step, and off
    // the circle by more than G-code numbers are rounded, was mistyped.
    const double excess = eu > uMax ? eu - uMax : (eu < uMin ? uMin - eu : 0.0);
    if (Units(excess) > Units(h) && !RadiiAgree(radius, std::hypot(eu - cu, ev - cv))) {
        m_strError = QStringLiteral("End Point X:") + QString::number(eu, 'f', 4) +
                     QStringLiteral(" is outside the circle by ") + QString::number(excess, 'f', 4) +
                     QStringLiteral("mm");
        return false;
    }

    // How far the arc turns, in radians the way it goes: from the start's
    // angle about the centre to the end's. The end decides by its angle, not
    // by its distance from the centre, so an end a little off the circle
    // (near an extreme, where the circle runs along v) is not taken for a
    // point on the other side of the start.
    const double sense = cw ? -1.0 : 1.0;
    auto angleOf = [&](double pu, double pv) { return std::atan2(pv - cv, pu - cu); };
    auto turnBetween = [&](double from, double to) { return std::remainder(sense * (to - from), 2.0 * M_PI); };
    double total = turnBetween(angleOf(su, sv), angleOf(eu, ev));
    if (total < 0.0)
        total += 2.0 * M_PI;
    // An end a motor step or less from the start on each axis is reached by
    // one short move, also a step behind: it is where the axis stands after
    // rounding. An end at the start's very angle, off it only towards or
    // away from the centre, is a whole circle. Any other end turns the angle
    // the program gives, however small: an end a fraction of a step further
    // round but off the circle is a short move, never a whole circle.
    const bool bNearStart = std::fabs(eu - su) <= Step(p.u) + 1e-9 && std::fabs(ev - sv) <= Step(p.v) + 1e-9;
    if (arc.m_bFullCircle)
        total = 2.0 * M_PI;
    else if (bNearStart)
        total = 0.0;
    else if (total == 0.0)
        total = 2.0 * M_PI;

    // Direction of travel along u where the walk leaves the start: towards
    // +u on the upper half of a clockwise arc, towards -u on its lower half;
    // at the height of the centre the arc leaves an extreme of u.
    int ds = 0;
    if (Units(cv) > Units(sv))
        ds = cw ? -1 : 1;
    else if (Units(cv) < Units(sv))
        ds = cw ? 1 : -1;
    else
        ds = Units(cu) < Units(su) ? -1 : 1;
    auto side = [&](int dir) { return (dir == 1) == cw ? 1.0 : -1.0; };

    // The next point of the walk: one arc step along u on the current half,
    // or an extreme of the circle, where the walk turns onto the other half.
    struct stWalk
    {
        double u, v;
        int dir;
    };
    auto next = [&](const stWalk& at) {
        stWalk n{Rnd(at.u + at.dir * h), 0.0, at.dir};
        if (n.u > uMin && n.u < uMax) {
            n.v = Rnd(side(at.dir) * std::sqrt(std::fabs(r2 - (n.u - cu) * (n.u - cu))) + cv);
        } else {
            n.u = n.u >= uMax ? uMax : uMin;
            n.v = Rnd(cv);
            n.dir = -at.dir;
        }
        return n;
    };

    // Walk while the next point stays short of the end's angle by more than
    // a motor step along the circle: an end on an arc step, or before the
    // extreme where the walk would turn, is reached by the last move to it,
    // not stepped onto and then repeated.
    QList<double> lstU, lstV, lstTurn;
    stWalk at{su, sv, ds};
    double turned = 0.0;
    const double reached = total - (std::max(Step(p.u), Step(p.v)) + 1e-9) / radius;
    const qint64 maxSteps = qint64(radius * 8.0 / h) + 64;
    for (qint64 n = 0; total > 0.0; ++n) {
        const stWalk to = next(at);
        const double further = turned + std::max(0.0, turnBetween(angleOf(at.u, at.v), angleOf(to.u, to.v)));
        if (further >= reached)
            break;
        if (n > maxSteps) {
            m_strError = QStringLiteral("Error: Arc too large for the arc step");
            return false;
        }
        at = to;
        turned = further;
        lstU.append(at.u);
        lstV.append(at.v);
        lstTurn.append(turned);
    }

    // An end off the circle (within what the end check takes) is reached
    // along a spiral: the distance from the centre goes evenly, by the turn,
    // from the start's to the end's, as G-code interpreters cut it. An end
    // on the circle to within half a motor step leaves the points on it.
    const double endRadius = std::hypot(eu - cu, ev - cv);
    if (total > 0.0 && std::fabs(endRadius - radius) > std::min(Step(p.u), Step(p.v)) / 2.0) {
        for (int k = 0; k < lstU.size(); ++k) {
            const double scale = 1.0 + (endRadius / radius - 1.0) * lstTurn[k] / total;
            lstU[k] = Rnd(cu + (lstU[k] - cu) * scale);
            lstV[k] = Rnd(cv + (lstV[k] - cv) * scale);
        }
    }
    lstU.append(eu);
    lstV.append(ev);
    // A circle running beyond the internal length range (its centre far
    // off) may still be cut where its points stay inside it.
    for (int k = 0; k < lstU.size(); ++k) {
        if (!CUnitConverter::InRange(lstU[k]) || !CUnitConverter::InRange(lstV[k])) {
            m_strError = ArcOutOfRangeMsg();
            return false;
        }
    }

    // Back to X, Y, Z; the normal axis rises or falls evenly over the points.
    const double sw = Coord(arc.m_StartPt, p.w), ew = Coord(arc.m_EndPt, p.w);
    const double w0 = Coord(curPos, p.w);
    const bool helix = std::fabs(sw - ew) > Step(p.w);
    const int count = lstU.size();
    points.reserve(count);
    for (int k = 0; k < count; ++k) {
        stFloatPoint pt = curPos;
        SetCoord(pt, p.u, lstU[k]);
        SetCoord(pt, p.v, lstV[k]);
        double w = w0;
        if (helix)
            w = k == count - 1 ? ew : w0 + (k + 1) * (ew - sw) / count;
        SetCoord(pt, p.w, w);
        points.append(pt);
    }
    return true;
}
