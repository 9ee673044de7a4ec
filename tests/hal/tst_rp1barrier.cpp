// The store barrier before the Pi 5 backend's pacing read, checked in the
// code a Pi 5 runs: hal/rp1pinbackend.cpp compiled for aarch64 (where the
// cross compiler is installed; scripts/deps.sh installs it), and in each pin
// write path no load that a store reaches without a barrier on the way. On
// the BCM2712 a read to RP1 can get ahead of stores still leaving the CPU,
// and the edge would then not be out when the loop goes on.
#include <QtTest>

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

// The functions of a GCC assembler listing (aarch64), by symbol.
QHash<QString, stFunction> Functions(const QString& listing)
{
    QHash<QString, stFunction> functions;
    stFunction* f = nullptr;
    static const QRegularExpression label(QStringLiteral("^([A-Za-z_.$][\\w.$]*):"));
    for (QString line : listing.split(QLatin1Char('\n'))) {
        line = line.section(QLatin1String("//"), 0, 0);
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
        if (!f || t.startsWith(QLatin1Char('.')) || !line.at(0).isSpace())
            continue;
        const int space = t.indexOf(QRegularExpression(QStringLiteral("\\s")));
        f->code.push_back(space < 0 ? stInsn{t, QString()}
                                    : stInsn{t.left(space).toLower(), t.mid(space).trimmed()});
    }
    return functions;
}

bool OnStack(const stInsn& i)
{
    return i.args.contains(QLatin1String("[sp"), Qt::CaseInsensitive);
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
bool IsCall(const stInsn& i)
{
    return i.op == QLatin1String("bl") || i.op == QLatin1String("blr");
}

// Where control goes after instruction n (an empty list: out of the
// function).
QVector<int> Successors(const stFunction& f, int n)
{
    const stInsn& i = f.code[n];
    const QString target = i.args.section(QLatin1Char(','), -1).trimmed();
    const bool conditional = i.op.startsWith(QLatin1String("b.")) || i.op == QLatin1String("cbz")
                             || i.op == QLatin1String("cbnz") || i.op == QLatin1String("tbz")
                             || i.op == QLatin1String("tbnz");
    QVector<int> next;
    if (i.op == QLatin1String("ret") || i.op == QLatin1String("br"))
        return next;
    if (i.op == QLatin1String("b") || conditional) {
        // A jump to another function (a tail call) leaves this one.
        const auto it = f.labels.constFind(target);
        if (it != f.labels.constEnd())
            next << it.value();
        if (i.op == QLatin1String("b"))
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

// hal/rp1pinbackend.cpp compiled for aarch64 as the Pi 5 build does, as a
// listing; empty with *pWhy set when it cannot be.
QString CompileBackendForAarch64(const QString& compiler, QString* pWhy)
{
    QTemporaryDir dir;
    const QString root = QDir::cleanPath(QStringLiteral(DIRADI_TEST_DATA "/../.."));
    const QString qt = QLibraryInfo::path(QLibraryInfo::HeadersPath);
    const QString out = dir.filePath(QStringLiteral("rp1pinbackend.s"));
    QStringList args = {compiler,
                        QStringLiteral("-std=c++17"),
                        QStringLiteral("-O2"),
                        QStringLiteral("-fPIC"),
                        QStringLiteral("-w"),
                        QStringLiteral("-S"),
                        QStringLiteral("-I") + root,
                        QStringLiteral("-I") + qt,
                        QStringLiteral("-I") + qt + QStringLiteral("/QtCore"),
                        root + QStringLiteral("/hal/rp1pinbackend.cpp"),
                        QStringLiteral("-o"),
                        out};
    // Unchanged sources compile once.
    const QString ccache = QStandardPaths::findExecutable(QStringLiteral("ccache"));
    const QString program = ccache.isEmpty() ? args.takeFirst() : ccache;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *pWhy = QString::fromLocal8Bit(p.readAll()).left(2000);
        return QString();
    }
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) {
        *pWhy = QStringLiteral("no listing");
        return QString();
    }
    return QString::fromLatin1(f.readAll());
}
}

class TestRp1Barrier : public QObject
{
    Q_OBJECT

private slots:
    // The check itself, on listings whose verdict is known.
    void checkOnKnownListings_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("paced");
        const QString stores = QStringLiteral("\tldr x0, [x0, 24]\n\tstr w1, [x0, 8192]\n\tstr w2, [x0, 12288]\n");
        const QString read = QStringLiteral("\tldr w0, [x0, 8]\n\tret\n");
        QTest::newRow("no barrier (the plain volatile read)") << stores + read << false;
        QTest::newRow("dmb oshst") << stores + "\tdmb oshst\n" + read << true;
        QTest::newRow("dmb sy") << stores + "\tdmb sy\n" + read << true;
        QTest::newRow("dsb st") << stores + "\tdsb st\n" + read << true;
        QTest::newRow("dmb ishst: not out to the PCIe device") << stores + "\tdmb ishst\n" + read << false;
        QTest::newRow("dmb oshld: loads only") << stores + "\tdmb oshld\n" + read << false;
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

    // The backend's pin write paths as compiled for the Pi 5: Write and
    // WriteMask (the pulse loops reach the pins only through these, as the
    // backend offers them no bare registers).
    void writePathsHaveTheBarrier()
    {
        const QString compiler = QStandardPaths::findExecutable(QStringLiteral("aarch64-linux-gnu-g++"));
        if (compiler.isEmpty())
            QSKIP("no aarch64-linux-gnu-g++ here (package g++-aarch64-linux-gnu, which scripts/deps.sh installs): "
                  "the Pi 5's write paths are not checked");
        QString why;
        const QString listing = CompileBackendForAarch64(compiler, &why);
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
    }
};

QTEST_MAIN(TestRp1Barrier)
#include "tst_rp1barrier.moc"
