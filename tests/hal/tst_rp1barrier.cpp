// The store barrier before the Pi 5 backend's pacing read, checked in the
// code a Pi 5 runs: hal/rp1pinbackend.cpp compiled for aarch64 and for the
// 32-bit Arm systems that run on a Pi 5 too (Raspberry Pi OS's ARMv6 build
// among them), where the cross compilers are installed (scripts/deps.sh
// installs them), and in each pin write path no load that a store reaches
// without a barrier on the way. On the BCM2712 a read to RP1 can get ahead
// of stores still leaving the CPU, and the edge would then not be out when
// the loop goes on.
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

namespace {
struct stInsn
{
    QString op;
    QString args;
};

// One function of an assembler listing: its instructions, and the index of
// the instruction each local label stands before.
struct stFunction
{
    QVector<stInsn> code;
    QHash<QString, int> labels;
};

// A barrier that a 32-bit build writes by its encoding (".inst", for an
// ARMv6 target whose assembler knows no DMB or DSB), as its mnemonic; the
// encoding must be the one of the code it sits in (ARM or Thumb). Anything
// else stays as it is.
stInsn Decoded(const stInsn& inst, bool thumb)
{
    bool ok = false;
    const quint32 word = inst.args.toUInt(&ok, 0);
    if (!ok)
        return inst;
    static const char* const options[16] = {nullptr, nullptr, "oshst", "osh", nullptr, nullptr, "nshst", "nsh",
                                            nullptr, nullptr, "ishst", "ish", nullptr, nullptr, "st",    "sy"};
    const quint32 dsb = thumb ? 0xF3BF8F40u : 0xF57FF040u;
    const quint32 dmb = thumb ? 0xF3BF8F50u : 0xF57FF050u;
    const quint32 base = word & ~0xFu;
    const char* option = options[word & 0xFu];
    if ((base != dsb && base != dmb) || !option)
        return inst;
    return {QLatin1String(base == dsb ? "dsb" : "dmb"), QLatin1String(option)};
}

// The functions of a GCC assembler listing (aarch64, or 32-bit Arm in ARM
// or Thumb code), by symbol.
QHash<QString, stFunction> Functions(const QString& listing)
{
    QHash<QString, stFunction> functions;
    stFunction* f = nullptr;
    bool thumb = false;
    static const QRegularExpression label(QStringLiteral("^([A-Za-z_.$][\\w.$]*):"));
    for (QString line : listing.split(QLatin1Char('\n'))) {
        line = line.section(QLatin1String("//"), 0, 0).section(QLatin1Char('@'), 0, 0);
        const QRegularExpressionMatch m = label.match(line);
        if (m.hasMatch()) {
            const QString name = m.captured(1);
            if (name.startsWith(QLatin1String(".L"))) {
                if (f)
                    f->labels.insert(name, int(f->code.size()));
            } else {
                f = &functions[name];
            }
            continue;
        }
        const QString t = line.trimmed();
        if (t.isEmpty())
            continue;
        if (t.startsWith(QLatin1String(".size")) || t.startsWith(QLatin1String(".cfi_endproc"))) {
            f = nullptr;
            continue;
        }
        const int space = t.indexOf(QRegularExpression(QStringLiteral("\\s")));
        stInsn i = space < 0 ? stInsn{t.toLower(), QString()}
                             : stInsn{t.left(space).toLower(), t.mid(space).trimmed()};
        // Thumb's width qualifiers say nothing about what an instruction does.
        if (i.op.endsWith(QLatin1String(".n")) || i.op.endsWith(QLatin1String(".w")))
            i.op.chop(2);
        if (i.op == QLatin1String(".thumb") || i.op == QLatin1String(".thumb_func")
            || (i.op == QLatin1String(".code") && i.args == QLatin1String("16")))
            thumb = true;
        else if (i.op == QLatin1String(".arm") || (i.op == QLatin1String(".code") && i.args == QLatin1String("32")))
            thumb = false;
        if (i.op == QLatin1String(".inst"))
            i = Decoded(i, thumb);
        if (!f || i.op.startsWith(QLatin1Char('.')) || !line.at(0).isSpace())
            continue;
        f->code.push_back(i);
    }
    return functions;
}

// Arm's condition codes: a 32-bit instruction may carry one ("strne").
bool IsCondition(const QString& suffix)
{
    static const QStringList codes = {
        QStringLiteral("eq"), QStringLiteral("ne"), QStringLiteral("cs"), QStringLiteral("hs"), QStringLiteral("cc"),
        QStringLiteral("lo"), QStringLiteral("mi"), QStringLiteral("pl"), QStringLiteral("vs"), QStringLiteral("vc"),
        QStringLiteral("hi"), QStringLiteral("ls"), QStringLiteral("ge"), QStringLiteral("lt"), QStringLiteral("gt"),
        QStringLiteral("le"), QStringLiteral("al")};
    return codes.contains(suffix);
}

// Whether `op` is `stem`, alone or with a condition (aarch64 "b.eq", 32-bit
// "bne"); *pConditional says which.
bool Is(const QString& op, const char* stem, bool* pConditional = nullptr)
{
    const QLatin1String s(stem);
    if (!op.startsWith(s))
        return false;
    QString suffix = op.mid(s.size());
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    if (!suffix.isEmpty() && !IsCondition(suffix))
        return false;
    if (pConditional)
        *pConditional = !suffix.isEmpty() && suffix != QLatin1String("al");
    return true;
}

// How control leaves an instruction.
enum class EFlow { Next, Jump, ConditionalJump, Call, Return, ConditionalReturn };

EFlow Flow(const stInsn& i)
{
    bool conditional = false;
    const bool toPc = i.args.contains(QRegularExpression(QStringLiteral("\\bpc\\b"), QRegularExpression::CaseInsensitiveOption));
    // A return, or a jump through a register (a tail call): out of the
    // function either way.
    if (i.op == QLatin1String("ret") || i.op == QLatin1String("br") || Is(i.op, "bx", &conditional)
        || (Is(i.op, "pop", &conditional) && toPc) || (i.op.startsWith(QLatin1String("ldm")) && toPc)
        || (Is(i.op, "ldr", &conditional) && i.args.startsWith(QLatin1String("pc"), Qt::CaseInsensitive)))
        return conditional ? EFlow::ConditionalReturn : EFlow::Return;
    if (i.op == QLatin1String("cbz") || i.op == QLatin1String("cbnz") || i.op == QLatin1String("tbz")
        || i.op == QLatin1String("tbnz"))
        return EFlow::ConditionalJump;
    // "bls", "blt" and "ble" are branches ("b" on a condition), "blne" a call.
    if (Is(i.op, "b", &conditional))
        return conditional ? EFlow::ConditionalJump : EFlow::Jump;
    if (Is(i.op, "bl") || Is(i.op, "blx") || i.op == QLatin1String("blr"))
        return EFlow::Call;
    return EFlow::Next;
}

bool OnStack(const stInsn& i)
{
    return i.args.contains(QLatin1String("[sp"), Qt::CaseInsensitive)
           || i.args.startsWith(QLatin1String("sp"), Qt::CaseInsensitive);
}
bool IsStore(const stInsn& i)
{
    return i.op.startsWith(QLatin1String("st")) && !OnStack(i);
}
bool IsLoad(const stInsn& i)
{
    return i.op.startsWith(QLatin1String("ld")) && !OnStack(i);
}
// A barrier that orders earlier stores before a later access to a device
// outside the CPU cluster: outer shareable or full system, stores or all.
bool IsStoreBarrier(const stInsn& i)
{
    static const QStringList domains = {QStringLiteral("oshst"), QStringLiteral("osh"), QStringLiteral("st"),
                                        QStringLiteral("sy")};
    return (i.op == QLatin1String("dmb") || i.op == QLatin1String("dsb")) && domains.contains(i.args.toLower());
}
// A full-system barrier, as a set-up sequence wants it.
bool IsFullBarrier(const stInsn& i)
{
    return (i.op == QLatin1String("dmb") || i.op == QLatin1String("dsb")) && i.args.toLower() == QLatin1String("sy");
}
// ARMv6's barrier through coprocessor 15, which a 64-bit kernel emulates.
bool IsCp15Barrier(const stInsn& i)
{
    return i.op.startsWith(QLatin1String("mcr")) && i.args.contains(QLatin1String("c7"), Qt::CaseInsensitive)
           && i.args.contains(QLatin1String("c10"), Qt::CaseInsensitive);
}
bool IsCall(const stInsn& i)
{
    return Flow(i) == EFlow::Call;
}

// Where control goes after instruction n (an empty list: out of the
// function).
QVector<int> Successors(const stFunction& f, int n)
{
    const stInsn& i = f.code[n];
    const EFlow flow = Flow(i);
    QVector<int> next;
    if (flow == EFlow::Return)
        return next;
    if (flow == EFlow::Jump || flow == EFlow::ConditionalJump) {
        // A jump to another function (a tail call) leaves this one.
        const auto it = f.labels.constFind(i.args.section(QLatin1Char(','), -1).trimmed());
        if (it != f.labels.constEnd())
            next << it.value();
        if (flow == EFlow::Jump)
            return next;
    }
    if (n + 1 < f.code.size())
        next << n + 1;
    return next;
}

// Empty when every load in `f` that a store can reach has a store barrier
// between the two on every path, and some load follows a store (the pacing
// read); else what is wrong.
QString CheckPacedRead(const stFunction& f)
{
    const int n = int(f.code.size());
    if (n == 0)
        return QStringLiteral("no code");
    // Per instruction, on entry: a store not yet behind a barrier may be
    // pending (on some path); a store has been made (on some path).
    QVector<bool> pending(n, false), stored(n, false), seen(n, false);
    QVector<int> work{0};
    seen[0] = true;
    while (!work.isEmpty()) {
        const int at = work.takeLast();
        const stInsn& i = f.code[at];
        const bool p = IsStoreBarrier(i) ? false : (IsStore(i) || IsCall(i)) ? true : pending[at];
        const bool s = stored[at] || IsStore(i);
        for (int next : Successors(f, at)) {
            if (!seen[next] || (p && !pending[next]) || (s && !stored[next])) {
                seen[next] = true;
                pending[next] = pending[next] || p;
                stored[next] = stored[next] || s;
                work << next;
            }
        }
    }
    bool paced = false;
    for (int at = 0; at < n; ++at) {
        const stInsn& i = f.code[at];
        if (!seen[at] || !IsLoad(i))
            continue;
        if (pending[at])
            return QStringLiteral("%1 %2 can follow a store with no store barrier between").arg(i.op, i.args);
        paced = paced || stored[at];
    }
    return paced ? QString() : QStringLiteral("no read after the stores");
}

// A system the Pi 5 runs, as its compiler builds hal/rp1pinbackend.cpp.
struct stTarget
{
    const char* name;
    const char* compiler;
    const char* package;
    const char* flags; // separated by spaces
};

const QVector<stTarget>& Targets()
{
    static const QVector<stTarget> targets = {
        {"aarch64 (64-bit Raspberry Pi OS)", "aarch64-linux-gnu-g++", "g++-aarch64-linux-gnu", ""},
        // Raspberry Pi OS's 32-bit compiler: ARMv6, ARM code, hard float.
        {"32-bit ARMv6, ARM code (32-bit Raspberry Pi OS)", "arm-linux-gnueabihf-g++", "g++-arm-linux-gnueabihf",
         "-march=armv6 -marm -mfpu=vfp -mfloat-abi=hard"},
        // Debian's armhf: ARMv7, Thumb-2.
        {"32-bit ARMv7, Thumb-2 (Debian armhf)", "arm-linux-gnueabihf-g++", "g++-arm-linux-gnueabihf", ""},
        {"32-bit ARMv6T2, Thumb", "arm-linux-gnueabihf-g++", "g++-arm-linux-gnueabihf",
         "-march=armv6t2 -mthumb -mfpu=vfp -mfloat-abi=hard"},
    };
    return targets;
}

// hal/rp1pinbackend.cpp compiled for `target` as a listing, started (the
// compilers run side by side) and then collected; the listing must also
// assemble for the target (an ARMv6 assembler refuses a DMB it is not told
// how to encode).
class CBackendListing
{
public:
    explicit CBackendListing(const stTarget& target)
    {
        const QString compiler = QStandardPaths::findExecutable(QLatin1String(target.compiler));
        if (compiler.isEmpty()) {
            m_strMissing = QStringLiteral("no %1 here (package %2, which scripts/deps.sh installs): not checked")
                               .arg(QLatin1String(target.compiler), QLatin1String(target.package));
            return;
        }
        const QString root = QDir::cleanPath(QStringLiteral(DIRADI_TEST_DATA "/../.."));
        const QString qt = QLibraryInfo::path(QLibraryInfo::HeadersPath);
        m_strCompiler = compiler;
        m_Flags = QString::fromLatin1(target.flags).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList args = QStringList{compiler} + m_Flags
                           + QStringList{QStringLiteral("-std=c++17"),
                                         QStringLiteral("-O2"),
                                         QStringLiteral("-fPIC"),
                                         QStringLiteral("-w"),
                                         QStringLiteral("-S"),
                                         QStringLiteral("-I") + root,
                                         QStringLiteral("-I") + qt,
                                         QStringLiteral("-I") + qt + QStringLiteral("/QtCore"),
                                         root + QStringLiteral("/hal/rp1pinbackend.cpp"),
                                         QStringLiteral("-o"),
                                         Out()};
        // Unchanged sources compile once.
        const QString ccache = QStandardPaths::findExecutable(QStringLiteral("ccache"));
        const QString program = ccache.isEmpty() ? args.takeFirst() : ccache;
        m_Compiler.setProcessChannelMode(QProcess::MergedChannels);
        m_Compiler.start(program, args);
    }
    // Empty when the compiler is there.
    QString Missing() const { return m_strMissing; }
    // The listing; empty with *pWhy set when it could not be made.
    QString Listing(QString* pWhy)
    {
        if (!Succeeded(m_Compiler, pWhy))
            return QString();
        QProcess assembler;
        assembler.setProcessChannelMode(QProcess::MergedChannels);
        assembler.start(m_strCompiler, m_Flags + QStringList{QStringLiteral("-c"), Out(), QStringLiteral("-o"),
                                                             m_Dir.filePath(QStringLiteral("rp1pinbackend.o"))});
        if (!Succeeded(assembler, pWhy))
            return QString();
        QFile f(Out());
        if (!f.open(QIODevice::ReadOnly)) {
            *pWhy = QStringLiteral("no listing");
            return QString();
        }
        return QString::fromLatin1(f.readAll());
    }

private:
    static bool Succeeded(QProcess& p, QString* pWhy)
    {
        if (p.waitForFinished(240000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        *pWhy = QString::fromLocal8Bit(p.readAll()).left(2000);
        return false;
    }
    QString Out() const { return m_Dir.filePath(QStringLiteral("rp1pinbackend.s")); }
    QTemporaryDir m_Dir;
    QProcess m_Compiler;
    QString m_strCompiler;
    QStringList m_Flags;
    QString m_strMissing;
};
}

class TestRp1Barrier : public QObject
{
    Q_OBJECT

private slots:
    // Every system's compiler starts at once; each row collects its own.
    void initTestCase()
    {
        for (const stTarget& target : Targets())
            m_Compiled.push_back(std::make_unique<CBackendListing>(target));
    }

    // The check itself, on listings whose verdict is known.
    void checkOnKnownListings_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("paced");
        const QString stores = QStringLiteral("\tldr x0, [x0, 24]\n\tstr w1, [x0, 8192]\n\tstr w2, [x0, 12288]\n");
        const QString read = QStringLiteral("\tldr w0, [x0, 8]\n\tret\n");
        // Each barrier between the stores and the read.
        const struct
        {
            const char* name;
            const char* barrier;
            bool paced;
        } barriers[] = {
            {"no barrier (the plain volatile read)", "", false},
            {"dmb oshst", "\tdmb oshst\n", true},
            {"dmb sy", "\tdmb sy\n", true},
            {"dsb st", "\tdsb st\n", true},
            {"dmb ishst: not out to the PCIe device", "\tdmb ishst\n", false},
            {"dmb oshld: loads only", "\tdmb oshld\n", false},
            // 32-bit Arm, as the compilers for ARMv6 and ARMv7 write it: a
            // barrier given by its encoding counts as the barrier it encodes,
            // in the code (ARM or Thumb) it is encoded for.
            {"32-bit: no barrier", "", false},
            {"32-bit: dmb oshst", "\tdmb oshst\n", true},
            {"32-bit ARM: dmb oshst encoded", "\t.inst 0xf57ff052\n", true},
            {"32-bit ARM: dsb sy encoded", "\t.inst 0xf57ff04f\n", true},
            {"32-bit ARM: dmb ish encoded, not out to the PCIe device", "\t.inst 0xf57ff05b\n", false},
            {"32-bit ARM: a Thumb encoding", "\t.inst 0xf3bf8f52\n", false},
            {"32-bit: ARMv6's CP15 barrier", "\tmcr p15, 0, r0, c7, c10, 5\n", false},
            {"32-bit Thumb: dmb oshst encoded", "\t.thumb\n\t.inst.w 0xf3bf8f52\n", true},
            {"32-bit Thumb: an ARM encoding", "\t.thumb\n\t.inst.w 0xf57ff052\n", false},
        };
        const QString store32 = QStringLiteral("\tldr r0, [r0, #12]\n\tstr r3, [r0, r2]\n");
        const QString read32 = QStringLiteral("\tldr r3, [r0, #8]\n\tbx lr\n");
        for (const auto& b : barriers) {
            const bool arm32 = QLatin1String(b.name).startsWith(QLatin1String("32-bit"));
            QTest::newRow(b.name) << (arm32 ? store32 : stores) + QLatin1String(b.barrier) + (arm32 ? read32 : read)
                                  << b.paced;
        }
        QTest::newRow("barrier before the last store")
            << "\tstr w1, [x0, 8192]\n\tdmb oshst\n\tstr w2, [x0, 12288]\n" + read << false;
        QTest::newRow("barrier on one path only")
            << "\tcbz w2, .L3\n\tstr w2, [x0, 12288]\n\tdmb oshst\n.L3:\n\tstr w1, [x0, 8192]\n\tcbz w1, .L4\n"
               "\tdmb oshst\n.L4:\n" + read
            << false;
        QTest::newRow("barrier on every path")
            << "\tcbz w1, .L3\n\tstr w1, [x0, 8192]\n.L3:\n\tcbz w2, .L4\n\tstr w2, [x0, 12288]\n.L4:\n"
               "\tdmb oshst\n" + read
            << true;
        QTest::newRow("back to a store after the read")
            << "\tdmb oshst\n.L5:\n\tldr w3, [x0, 8]\n\tstr w3, [x0, 8192]\n\tcbnz w3, .L5\n\tret\n" << false;
        QTest::newRow("stack traffic is not the device's")
            << "\tdmb oshst\n\tstp x29, x30, [sp, -16]!\n\tstr w1, [x0, 8192]\n\tdmb oshst\n\tldr w0, [x0, 8]\n"
               "\tldp x29, x30, [sp], 16\n\tret\n"
            << true;
        QTest::newRow("no read at all") << stores + "\tret\n" << false;

        // Control flow in 32-bit code.
        QTest::newRow("32-bit Thumb: cbz around a store")
            << "\t.thumb\n\tcbz r1, .L9\n\tstr.w r1, [r0]\n.L9:\n\t.inst.w 0xf3bf8f52\n" + read32 << true;
        QTest::newRow("32-bit: stores on a condition, the barrier after both")
            << "\tcmp r1, #0\n\taddne r0, r3, #8192\n\tstrne r1, [r0]\n\tcmp r2, #0\n\taddne r1, r3, #12288\n"
               "\tstrne r2, [r1]\n\t.inst 0xf57ff052\n\tldr r3, [r3, #8]\n\tbx lr\n"
            << true;
        QTest::newRow("32-bit: bls branches around the barrier")
            << "\tstr r1, [r0]\n\tbls .L3\n\tdmb oshst\n.L3:\n" + read32 << false;
        QTest::newRow("32-bit: blne calls before the read")
            << "\tdmb oshst\n\tblne g\n\tldr r3, [r0, #8]\n\tbx lr\n" << false;
        QTest::newRow("32-bit: on past a return on a condition")
            << "\tstr r1, [r0]\n\tdmb oshst\n\tldr r3, [r0, #8]\n\tpopne {r4, pc}\n\tstr r3, [r0]\n"
               "\tldr r3, [r0, #8]\n\tpop {r4, pc}\n"
            << false;
        QTest::newRow("32-bit: nothing runs after a return")
            << "\tstr r1, [r0]\n\tdmb oshst\n\tldr r3, [r0, #8]\n\tpop {r4, pc}\n.L9:\n\tstr r3, [r0]\n" + read32
            << true;
        QTest::newRow("32-bit: stack traffic is not the device's")
            << "\tstr r1, [r0]\n\tdmb oshst\n\tldr r3, [r0, #8]\n\tstmfd sp!, {r4, lr}\n\tldmfd sp!, {r4, lr}\n"
               "\tbx lr\n"
            << true;
    }
    void checkOnKnownListings()
    {
        QFETCH(QString, body);
        QFETCH(bool, paced);
        const QHash<QString, stFunction> fs = Functions("\t.text\nf:\n" + body + "\t.size f, .-f\n");
        QVERIFY(fs.contains(QStringLiteral("f")));
        const QString verdict = CheckPacedRead(fs.value(QStringLiteral("f")));
        QVERIFY2(verdict.isEmpty() == paced, qPrintable(verdict));
    }

    // The backend's pin write paths as compiled for each system a Pi 5
    // runs: Write and WriteMask (the pulse loops reach the pins only through
    // these, as the backend offers them no bare registers) have the store
    // barrier before their read; the set-up sequences (SetPull) have their
    // full barriers, and none of it is ARMv6's CP15 barrier.
    void writePathsHaveTheBarrier_data()
    {
        QTest::addColumn<int>("target");
        for (int t = 0; t < Targets().size(); ++t)
            QTest::newRow(Targets()[t].name) << t;
    }
    void writePathsHaveTheBarrier()
    {
        QFETCH(int, target);
        CBackendListing& compiled = *m_Compiled[target];
        if (!compiled.Missing().isEmpty())
            QSKIP(qPrintable(compiled.Missing()));
        QString why;
        const QString listing = compiled.Listing(&why);
        QVERIFY2(!listing.isEmpty(), qPrintable(why));
        const QHash<QString, stFunction> fs = Functions(listing);
        const struct
        {
            const char* symbol;
            const char* name;
        } paths[] = {
            {"_ZN14CRp1PinBackend5WriteEii", "Write"},
            {"_ZN14CRp1PinBackend9WriteMaskEjj", "WriteMask"},
        };
        for (const auto& path : paths) {
            const auto it = fs.constFind(QLatin1String(path.symbol));
            QVERIFY2(it != fs.constEnd(), path.name);
            const QString verdict = CheckPacedRead(it.value());
            QVERIFY2(verdict.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(path.name, verdict)));
        }
        const auto setPull = fs.constFind(QStringLiteral("_ZN14CRp1PinBackend7SetPullEi5EPull"));
        QVERIFY(setPull != fs.constEnd());
        const QVector<stInsn>& code = setPull.value().code;
        QCOMPARE(std::count_if(code.begin(), code.end(), IsFullBarrier), 2);
        QCOMPARE(std::count_if(code.begin(), code.end(), IsCp15Barrier), 0);
    }

private:
    std::vector<std::unique_ptr<CBackendListing>> m_Compiled;
};

QTEST_MAIN(TestRp1Barrier)
#include "tst_rp1barrier.moc"
