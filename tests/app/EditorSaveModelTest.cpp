// Random sessions of the tool and material editors, with writes failing at random files, checked
// after every step against a model of what the user saved: every tool, material and cutting
// condition of the last successful OK is on disk and loads again; a failed OK leaves "User" as it
// was, byte for byte, and says so; with the cause gone, the next OK succeeds.

#include "common/MessageIds.h"
#include "libraries/ProfileName.h"
#include "libraries/SaveTransaction.h"
#include "libraries/ToolLib.h"
#include "tests/app/EditorFixture.h"

#include <QDirIterator>
#include <QFileInfo>

#include <csignal>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTobrinID = 11;
constexpr int kVeskoID = 21;

// The two OKs, as the editors run them.
bool ToolEditorOk(const CToolLibArray& tools, const CUserModParamArray& renames)
{
    return CLibraryManager::GetInstance()->SaveToolEdits(tools, renames);
}

bool MaterialEditorOk(const CMaterialMap& map, const CUserModParamArray& renames)
{
    return CLibraryManager::GetInstance()->SaveMaterialEdits(map, renames);
}

struct ToolState
{
    int id = 0;
    int type = 0;
    QString diameter; // as written, two decimals
    int show = 0;
    bool operator==(const ToolState&) const = default;
};

struct MaterialState
{
    int hard = 0;
    int melt = 0;
    bool operator==(const MaterialState&) const = default;
};

using ToolStates = std::map<QString, ToolState>;

// Readable forms, for the failure texts.
std::vector<std::string> Lines(const ToolStates& tools)
{
    std::vector<std::string> lines;
    for (const auto& [name, t] : tools)
        lines.push_back(QStringLiteral("%1 id %2 type %3 d %4 show %5")
                            .arg(name).arg(t.id).arg(t.type).arg(t.diameter).arg(t.show).toStdString());
    return lines;
}
using MaterialStates = std::map<QString, MaterialState>; // user materials only
using ConditionStates = std::map<QString, int>;          // key -> rough spindle

// What the user saved, as the next start must find it.
struct SavedModel
{
    ToolStates tools;
    std::map<int, MaterialStates> materials;     // by machine
    std::map<int, ConditionStates> conditions;   // by machine; absent: no conditions file
    std::map<int, QStringList> shippedMaterials; // by machine

    QStringList MaterialNames(int machine) const
    {
        QStringList names = shippedMaterials.at(machine);
        if (materials.contains(machine)) {
            for (const auto& [name, state] : materials.at(machine))
                names << name;
        }
        return names;
    }

    // The cutting conditions moved as the manager moves them: each record in order.
    static void Move(ConditionStates& conditions, const QString& oldKey, const QString& newKey)
    {
        const auto found = conditions.find(oldKey);
        if (oldKey == newKey || found == conditions.end())
            return;
        const int spindle = found->second;
        conditions.erase(found);
        conditions[newKey] = spindle;
    }
};

std::vector<std::string> MaterialLines(const MaterialStates& materials)
{
    std::vector<std::string> lines;
    for (const auto& [name, m] : materials)
        lines.push_back(QStringLiteral("%1 hard %2 melt %3").arg(name).arg(m.hard).arg(m.melt).toStdString());
    return lines;
}

std::vector<std::string> ConditionLines(const std::map<int, ConditionStates>& conditions)
{
    std::vector<std::string> lines;
    for (const auto& [machine, keys] : conditions) {
        for (const auto& [key, spindle] : keys)
            lines.push_back(QStringLiteral("%1: %2 = %3").arg(machine).arg(key).arg(spindle).toStdString());
    }
    return lines;
}

QString Diameter(double mm)
{
    return QString::asprintf("%.2f", mm);
}

// One file of "User" made unusable for the time of an OK, and mended afterwards.
struct Injection
{
    enum Kind
    {
        Folder,       // a folder with a file in it in place of the file
        DanglingLink, // a link to nothing
        Unloaded,     // a file the program did not load (only where none was)
    };
    QString path;
    Kind kind = Folder;
    QString held; // where the file that was there waits
};

class EditorSaveModelTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // A "Lib" of our own: the shipped profiles and a second material library for Tobrin.
        const QString lib = data + QStringLiteral("/Lib");
        const QString shipped = QFileInfo(lib).symLinkTarget();
        ASSERT_FALSE(shipped.isEmpty());
        ASSERT_TRUE(QFile::remove(lib));
        ASSERT_TRUE(QDir().mkpath(lib));
        for (const QString& name : QDir(shipped).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped + QLatin1Char('/') + name, lib + QLatin1Char('/') + name));
        tagMATERIALSPEC second = libraries()->GetCurrentMaterialLib()->GetSpec();
        second.MachineName = QStringLiteral("Tobrin 2");
        ASSERT_TRUE(WriteMaterialProfile(lib + QStringLiteral("/mtl_tobrin2.xml"), second));
        // A user tool whose file is not named after it.
        tagTOOLSPEC odd = libraries()->ToolLibs()[0]->m_Spec;
        odd.ToolName = QStringLiteral("Mill B");
        odd.ToolID = USER_TOOL_ID;
        odd.Diameter = 5.0;
        ASSERT_TRUE(WriteToolProfile(User() + QStringLiteral("/tol_0mill.xml"), odd));
        held = dir.filePath(QStringLiteral("held"));
        ASSERT_TRUE(QDir().mkpath(held));
        Restart();

        for (const int machine : {kTobrinID, kVeskoID}) {
            for (const auto& [name, material] : libraries()->GetMaterialLibByMachineID(machine)->m_Spec.MaterialMap) {
                if (material.MaterialID != USER_MATERIAL_ID)
                    model.shippedMaterials[machine] << name;
            }
        }
        model.tools = Tools(*libraries());
        ASSERT_EQ(model.tools.count(QStringLiteral("Mill B")), 1u);
        CheckRule("set-up");
    }

    void TearDown() override
    {
        tools.DeleteAll();
        EditorTest::TearDown();
    }

    void Restart()
    {
        CLibraryManager::ResetInstance();
        libraries()->SelectMachineByDriver(machine == kTobrinID ? DEVICE_NAME_TOBRIN : DEVICE_NAME_VESKO);
        ASSERT_TRUE(libraries()->LoadLibraries(data));
    }

    static ToolStates Tools(CLibraryManager& manager)
    {
        ToolStates states;
        for (const CToolLib* tool : manager.ToolLibs()) {
            const tagTOOLSPEC& s = tool->m_Spec;
            states[s.ToolName] = {s.ToolID, s.ToolType, Diameter(s.Diameter), s.ToolShow};
        }
        return states;
    }

    // The records of manager, compared with the model; step names the step for the failure text.
    void Compare(CLibraryManager& manager, const std::string& step)
    {
        EXPECT_EQ(Lines(Tools(manager)), Lines(model.tools)) << step;
        for (const int id : {kTobrinID, kVeskoID}) {
            int libs = 0;
            for (const CMaterialLib* lib : manager.MaterialLibs()) {
                if (lib->m_Spec.MachineID != id)
                    continue;
                ++libs;
                MaterialStates users;
                for (const auto& [name, material] : lib->m_Spec.MaterialMap) {
                    if (material.MaterialID == USER_MATERIAL_ID)
                        users[name] = {material.HardKey, material.MeltKey};
                }
                EXPECT_EQ(MaterialLines(users), MaterialLines(model.materials[id])) << step << " in " << lib->GetMachineName().toStdString();
            }
            EXPECT_EQ(libs, id == kTobrinID ? 2 : 1) << step;
        }
        std::map<int, ConditionStates> conditions;
        for (const CMillParamLib* lib : manager.MillParamLibs()) {
            ConditionStates& keys = conditions[lib->m_Spec.MachineID];
            for (const auto& [key, param] : lib->GetParamMap())
                keys[key] = param.Rough.Spindle;
        }
        EXPECT_EQ(ConditionLines(conditions), ConditionLines(model.conditions)) << step;
    }

    // The rule: the program holds what the model says, and so does the next start.
    void CheckRule(const std::string& step)
    {
        Compare(*libraries(), step + " (held)");
        const auto recorded = messages.messages.size();
        CLibraryManager next;
        next.SelectMachineByDriver(machine == kTobrinID ? DEVICE_NAME_TOBRIN : DEVICE_NAME_VESKO);
        ASSERT_TRUE(next.LoadLibraries(data)) << step;
        EXPECT_EQ(messages.messages.size(), recorded) << step << ": the next start reported a file";
        Compare(next, step + " (next start)");
    }

    // Every entry below "User", hidden ones included, with its bytes.
    Files Snapshot() const
    {
        Files files;
        QDirIterator it(User(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            QFile file(info.filePath());
            files[info.filePath()] = info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<entry>");
        }
        return files;
    }

    // The files the open editor's OK may write or remove, any of which may fail.
    QStringList Candidates() const
    {
        QStringList paths = ConditionFiles();
        if (editor == Tool) {
            for (const QString& name : QDir(User()).entryList({QStringLiteral("tol_*.xml")}, QDir::Files))
                paths << User() + QLatin1Char('/') + name;
            for (const CToolLib* tool : tools)
                paths << User() + QLatin1Char('/') + UserToolFileName(tool->GetToolName());
        } else if (machine == kTobrinID) {
            paths << User() + QStringLiteral("/mtl_tobrin.xml") << User() + QStringLiteral("/mtl_tobrin2.xml");
        } else {
            paths << User() + QStringLiteral("/mtl_vesko.xml");
        }
        paths.removeDuplicates();
        return paths;
    }

    QStringList ConditionFiles() const
    {
        return {User() + QStringLiteral("/mpr_tobrin.xml"), User() + QStringLiteral("/mpr_vesko.xml")};
    }

    void Inject(Injection& injection)
    {
        const QByteArray path = QFile::encodeName(injection.path);
        if (QFileInfo::exists(injection.path)) {
            if (injection.kind == Injection::Unloaded)
                injection.kind = Injection::Folder;
            injection.held = held + QStringLiteral("/held");
            ASSERT_TRUE(QFile::rename(injection.path, injection.held));
        }
        switch (injection.kind) {
        case Injection::Folder:
            ASSERT_TRUE(QDir().mkpath(injection.path + QStringLiteral("/inside")));
            break;
        case Injection::DanglingLink:
            ASSERT_TRUE(QFile::link(held + QStringLiteral("/nothing"), injection.path));
            break;
        case Injection::Unloaded: {
            QFile file(injection.path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<ToolProfile><ToolName>");
            break;
        }
        }
    }

    void Mend(const Injection& injection)
    {
        if (injection.kind == Injection::Folder) {
            ASSERT_TRUE(QDir(injection.path).removeRecursively());
        } else {
            ASSERT_TRUE(QFile::remove(injection.path));
        }
        if (!injection.held.isEmpty()) {
            ASSERT_TRUE(QFile::rename(injection.held, injection.path));
        }
    }

    // Runs an OK with a failing file now and then; true when it reported success.
    bool Ok(const std::function<bool()>& ok, const std::string& step)
    {
        std::optional<Injection> injection;
        if (std::uniform_int_distribution<>(0, 99)(random) < 50) {
            // Renames move conditions: their files fail as often as all the others.
            const bool renamed = !toolRenames.isEmpty() || !materialRenames.isEmpty();
            const QStringList candidates = renamed && Pick(2) == 0 ? ConditionFiles() : Candidates();
            injection = Injection{candidates[Pick(candidates.size())],
                                  static_cast<Injection::Kind>(Pick(3)), QString()};
            Inject(*injection);
        }
        const Files before = Snapshot();
        // Now and then the same OK runs again in a child killed part-way (see CheckKill).
        const pid_t killed = !injection && Pick(3) == 0 ? StartKilledOk(ok) : -1;
        messages.messages.clear();
        int steps = 0;
        CSaveTransaction::SetFaultForTests([&steps](CSaveTransaction::Step kind, const QString&) {
            steps += IsKillPoint(kind) ? 1 : 0;
            return false;
        });
        const bool saved = ok();
        CSaveTransaction::SetFaultForTests({});
        ++(saved ? savedOks : failedOks);
        const Files after = Snapshot();
        if (killed > 0)
            CheckKill(killed, saved ? steps : 0, before, after, step);
        if (injection)
            Mend(*injection);
        const std::string what = step + (injection ? " with " + injection->path.toStdString() + " failing" : "");
        lastOk = what + (saved ? " saved" : " failed");
        if (!saved) {
            EXPECT_TRUE(injection.has_value()) << what << ": an OK without a cause failed";
            EXPECT_EQ(ChangedFiles(before, after), QStringList()) << what << ": a failed OK changed \"User\"";
            EXPECT_EQ(messages.messages.size(), 1u) << what << ": a failed OK says so once";
        }
        return saved;
    }

    // The steps of a save a kill may come at: the journal placed, each file put in place or
    // removed, the journal removed, the old copies removed.
    static bool IsKillPoint(CSaveTransaction::Step step)
    {
        return step != CSaveTransaction::Step::Prepare && step != CSaveTransaction::Step::Restore;
    }

    // A child that waits for a kill point, then runs ok on "User" as it was before this OK and
    // kills itself at that point.
    pid_t StartKilledOk(const std::function<bool()>& ok)
    {
        int pipes[2];
        if (pipe(pipes) != 0)
            return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipes[1]);
            int point = -1;
            if (read(pipes[0], &point, sizeof point) != sizeof point || point < 0)
                _exit(0);
            CSaveTransaction::SetFaultForTests([point, count = 0](CSaveTransaction::Step step, const QString&) mutable {
                if (IsKillPoint(step) && count++ == point)
                    raise(SIGKILL);
                return false;
            });
            ok();
            _exit(0);
        }
        close(pipes[0]);
        killWrite = pipes[1];
        return pid;
    }

    // The OK just made is made again from "User" as before it, by a child killed at a random one
    // of its steps, and sometimes killed again while the next load undoes it. The next load must
    // find "User" as before the OK up to the removal of the journal, as after it from then on:
    // byte for byte, so with nothing a save leaves.
    void CheckKill(pid_t child, int steps, const Files& before, const Files& after, const std::string& step)
    {
        const int point = steps > 0 ? Pick(steps) : -1;
        if (point >= 0)
            SetUser(before);
        const bool sent = write(killWrite, &point, sizeof point) == sizeof point;
        close(killWrite);
        int status = 0;
        const bool waited = waitpid(child, &status, 0) == child;
        EXPECT_TRUE(sent && waited) << step;
        if (point < 0)
            return;
        const std::string what = step + " killed at step " + std::to_string(point) + " of " + std::to_string(steps);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << what;
        if (Pick(2) == 0) {
            const int restorePoint = Pick(3);
            const pid_t undoing = fork();
            if (undoing == 0) {
                CSaveTransaction::SetFaultForTests([restorePoint, count = 0](CSaveTransaction::Step kind, const QString&) mutable {
                    if (kind == CSaveTransaction::Step::Restore && count++ == restorePoint)
                        raise(SIGKILL);
                    return false;
                });
                CSaveTransaction::Recover(User());
                _exit(0);
            }
            waitpid(undoing, nullptr, 0);
        }
        const auto recorded = messages.messages.size();
        CLibraryManager next;
        next.SelectMachineByDriver(machine == kTobrinID ? DEVICE_NAME_TOBRIN : DEVICE_NAME_VESKO);
        EXPECT_TRUE(next.LoadLibraries(data)) << what;
        EXPECT_EQ(messages.messages.size(), recorded) << what << ": the next start reported a file";
        const Files found = Snapshot();
        const bool done = point == steps - 1; // only the old copies were left to remove
        EXPECT_EQ(ChangedFiles(done ? after : before, found), QStringList()) << what;
        ++kills;
        SetUser(after);
    }

    // Makes "User" hold exactly files, which are all regular ones.
    void SetUser(const Files& files)
    {
        for (const auto& [path, bytes] : Snapshot()) {
            if (!files.contains(path)) {
                ASSERT_TRUE(QFile::remove(path)) << path.toStdString();
            }
        }
        for (const auto& [path, bytes] : files) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
    }

    int Pick(qsizetype count) { return std::uniform_int_distribution<int>(0, static_cast<int>(count) - 1)(random); }

    template <class Names>
    QString FreeName(const QStringList& pool, const Names& taken)
    {
        QStringList free;
        for (const QString& name : pool) {
            if (!taken(name))
                free << name;
        }
        return free.isEmpty() ? QString() : free[Pick(free.size())];
    }

    // The tool editor's working copies, changed as the editor changes them.
    void EditTools(std::string& step)
    {
        std::vector<CToolLib*> user;
        for (CToolLib* tool : tools) {
            if (tool->IsUserTool())
                user.push_back(tool);
        }
        const auto taken = [this](const QString& name) {
            return tools.FindFirst([&](const CToolLib& t) { return t.GetToolName() == name; }) != nullptr;
        };
        const auto inFolderOf = [](const QString& path, const QString& name) {
            return path.isEmpty() ? path : QFileInfo(path).path() + QLatin1Char('/') + UserToolFileName(name);
        };
        static const QStringList pool = {"T1", "T2", "T3", "T4", "Mill B"};
        switch (Pick(6)) {
        case 0: { // copy
            const QString name = FreeName(pool, taken);
            if (name.isEmpty())
                return;
            auto* copy = new CToolLib;
            copy->CopySpec(*tools[Pick(tools.GetSize())]);
            copy->m_Spec.ToolName = name;
            copy->m_Spec.ToolID = USER_TOOL_ID;
            copy->m_Spec.FilePath = inFolderOf(copy->m_Spec.FilePath, name);
            tools.Add(copy);
            step += " copy to " + name.toStdString();
            return;
        }
        case 1: { // rename
            const QString name = FreeName(pool, taken);
            if (user.empty() || name.isEmpty())
                return;
            CToolLib* tool = user[Pick(user.size())];
            toolRenames.append({tool->GetToolName(), name, QString(), QString()});
            step += " rename " + tool->GetToolName().toStdString() + " to " + name.toStdString();
            tool->m_Spec.ToolName = name;
            tool->m_Spec.FilePath = inFolderOf(tool->GetFilePath(), name);
            return;
        }
        case 2: { // delete
            if (user.empty())
                return;
            CToolLib* tool = user[Pick(user.size())];
            step += " delete " + tool->GetToolName().toStdString();
            for (int i = 0; i < tools.GetSize(); ++i) {
                if (tools[i] == tool) {
                    tools.RemoveAt(i);
                    delete tool;
                    break;
                }
            }
            return;
        }
        case 3: // type
            if (!user.empty()) {
                CToolLib* tool = user[Pick(user.size())];
                tool->m_Spec.ToolType = tool->m_Spec.ToolType % 3 + 1;
                step += " type of " + tool->GetToolName().toStdString();
            }
            return;
        case 4: // dimensions
            if (!user.empty()) {
                CToolLib* tool = user[Pick(user.size())];
                tool->m_Spec.Diameter = std::vector<double>{1.5, 2.25, 4.0, 6.35}[Pick(4)];
                step += " diameter of " + tool->GetToolName().toStdString();
            }
            return;
        default: { // show or hide
            CToolLib* tool = tools[Pick(tools.GetSize())];
            tool->m_Spec.ToolShow = tool->m_Spec.ToolShow ? 0 : 1;
            step += " show/hide " + tool->GetToolName().toStdString();
            return;
        }
        }
    }

    // The material editor's working copy of the current machine's library.
    void EditMaterials(std::string& step)
    {
        QStringList user;
        for (const auto& [name, material] : workMaterials) {
            if (material.MaterialID == USER_MATERIAL_ID)
                user << name;
        }
        const auto taken = [this](const QString& name) { return workMaterials.contains(name); };
        static const QStringList pool = {"M1", "M2", "M3", "M4"};
        switch (Pick(4)) {
        case 0: { // copy
            const QString name = FreeName(pool, taken);
            if (name.isEmpty())
                return;
            auto source = workMaterials.begin();
            std::advance(source, Pick(static_cast<qsizetype>(workMaterials.size())));
            tagMATERIALPARAM copy = source->second;
            copy.MaterialName = name;
            copy.MaterialID = USER_MATERIAL_ID;
            copy.StringID = 0;
            workMaterials.emplace(name, copy);
            step += " copy to " + name.toStdString();
            return;
        }
        case 1: { // rename
            const QString name = FreeName(pool, taken);
            if (user.isEmpty() || name.isEmpty())
                return;
            const QString old = user[Pick(user.size())];
            tagMATERIALPARAM renamed = workMaterials.at(old);
            renamed.MaterialName = name;
            workMaterials.erase(old);
            workMaterials.emplace(name, renamed);
            materialRenames.append({QString(), QString(), old, name});
            step += " rename " + old.toStdString() + " to " + name.toStdString();
            return;
        }
        case 2: // delete
            if (!user.isEmpty()) {
                const QString name = user[Pick(user.size())];
                workMaterials.erase(name);
                step += " delete " + name.toStdString();
            }
            return;
        default: { // class
            if (user.isEmpty())
                return;
            const QString name = user[Pick(user.size())];
            const CMillingParamMap classes = libraries()->GetCurrentMaterialLib()->GetMillingParamMap();
            auto entry = classes.begin();
            std::advance(entry, Pick(static_cast<qsizetype>(classes.size())));
            tagMATERIALPARAM changed = entry->second;
            changed.MaterialName = name;
            changed.MaterialID = USER_MATERIAL_ID;
            workMaterials.at(name) = changed;
            step += " class of " + name.toStdString();
            return;
        }
        }
    }

    void ToolOk(std::string& step)
    {
        step = "tools:" + session + " OK";
        // An OK that changes no tool writes nothing, so no condition moves.
        bool changed = tools.GetSize() != libraries()->ToolLibs().GetSize();
        for (const CToolLib* tool : tools) {
            changed |= !libraries()->ToolLibs().FindFirst(
                [tool](const CToolLib& held) { return held.m_Spec == tool->m_Spec; });
        }
        if (!Ok([this] { return ToolEditorOk(tools, toolRenames); }, step))
            return; // the editor stays open
        // Tools are shared by every machine: each machine's conditions follow, for its materials.
        for (auto& [id, conditions] : model.conditions) {
            for (const tagUserModParam& rename : std::as_const(toolRenames)) {
                for (const QString& material : model.MaterialNames(id)) {
                    if (changed)
                        SavedModel::Move(conditions, MillParamKey(rename.OldToolName, material),
                                         MillParamKey(rename.NewToolName, material));
                }
            }
        }
        model.tools.clear();
        for (const CToolLib* tool : tools)
            model.tools[tool->GetToolName()] = {tool->m_Spec.ToolID, tool->m_Spec.ToolType,
                                                Diameter(tool->m_Spec.Diameter), tool->m_Spec.ToolShow};
        CloseEditors();
    }

    void MaterialOk(std::string& step)
    {
        step = "materials:" + session + " OK";
        const bool changed = libraries()->GetCurrentMaterialLib()->m_Spec.MaterialMap != workMaterials;
        if (!Ok([this] { return MaterialEditorOk(workMaterials, materialRenames); }, step))
            return;
        MaterialStates users;
        for (const auto& [name, material] : workMaterials) {
            if (material.MaterialID == USER_MATERIAL_ID)
                users[name] = {material.HardKey, material.MeltKey};
        }
        model.materials[machine] = users;
        if (changed && model.conditions.contains(machine)) {
            for (const tagUserModParam& rename : std::as_const(materialRenames)) {
                for (const auto& [tool, state] : model.tools)
                    SavedModel::Move(model.conditions[machine], MillParamKey(tool, rename.OldMaterialName),
                                     MillParamKey(tool, rename.NewMaterialName));
            }
        }
        CloseEditors();
    }

    void CloseEditors()
    {
        tools.DeleteAll();
        toolRenames.clear();
        workMaterials.clear();
        materialRenames.clear();
        editor = None;
        session.clear();
    }

    // One step of the user; returns what it was.
    std::string Step()
    {
        std::string step;
        const int roll = Pick(100);
        if (editor == Tool) {
            if (roll < 15)
                ToolOk(step);
            else if (roll < 20) {
                step = "tools cancelled";
                CloseEditors();
            } else {
                EditTools(step);
                session += step + ";";
            }
        } else if (editor == Material) {
            if (roll < 20)
                MaterialOk(step);
            else if (roll < 25) {
                step = "materials cancelled";
                CloseEditors();
            } else {
                EditMaterials(step);
                session += step + ";";
            }
        } else if (roll < 35) {
            step = "tool editor opened";
            editor = Tool;
            // Each dialog reads again, as it opens, what the other copy saved.
            libraries()->RefreshSaved();
            for (const CToolLib* tool : libraries()->ToolLibs()) {
                auto* copy = new CToolLib;
                copy->CopySpec(*tool);
                tools.Add(copy);
            }
        } else if (roll < 60) {
            step = "material editor opened";
            editor = Material;
            libraries()->RefreshSaved();
            workMaterials = libraries()->GetCurrentMaterialLib()->GetMaterialMap();
        } else if (roll < 80) {
            // The cut dialog's Save.
            libraries()->RefreshSaved();
            // Mostly for user tools, the ones that can be renamed.
            const QStringList materials = model.MaterialNames(machine);
            std::vector<QString> names;
            for (const auto& [name, state] : model.tools) {
                if (state.id == USER_TOOL_ID || Pick(4) == 0)
                    names.push_back(name);
            }
            const auto tool = model.tools.find(names.empty() ? model.tools.begin()->first : names[Pick(names.size())]);
            const QString material = materials[Pick(materials.size())];
            const int spindle = 1000 + 100 * Pick(60);
            step = "conditions saved for " + tool->first.toStdString() + "," + material.toStdString();
            EXPECT_TRUE(libraries()->SaveMillParam(tool->first, material, Conditions(spindle))) << step;
            model.conditions[machine][MillParamKey(tool->first, material)] = spindle;
        } else if (roll < 90) {
            machine = machine == kTobrinID ? kVeskoID : kTobrinID;
            step = "machine " + std::to_string(machine);
            libraries()->SelectMachineByDriver(machine == kTobrinID ? DEVICE_NAME_TOBRIN : DEVICE_NAME_VESKO);
        } else {
            step = "restart";
            Restart();
        }
        return step;
    }

    enum Editor
    {
        None,
        Tool,
        Material
    };

    SavedModel model;
    std::mt19937 random;
    int machine = kTobrinID;
    Editor editor = None;
    CToolLibArray tools;
    CUserModParamArray toolRenames;
    CMaterialMap workMaterials;
    CUserModParamArray materialRenames;
    QString held;
    std::string session; // the edits of the open editor
    std::string lastOk;
    int savedOks = 0;
    int failedOks = 0;
    int kills = 0;     // OKs killed part-way and checked
    int killWrite = -1; // tells the waiting child its kill point
};

class EditorSaveModelSeeds : public EditorSaveModelTest, public testing::WithParamInterface<unsigned>
{
};

TEST_P(EditorSaveModelSeeds, WhatTheLastOkSavedIsWhatTheNextStartFinds)
{
    random.seed(GetParam());
    // At least 300 steps, and on until the run has seen every outcome.
    const auto seenAll = [this] { return savedOks > 0 && failedOks > 0 && kills > 0; };
    for (int i = 0; (i < 300 || !seenAll()) && i < 600 && !HasFailure(); ++i) {
        const std::string step = "step " + std::to_string(i) + ": " + Step() + " [last OK: " + lastOk + "]";
        CheckRule(step);
    }
    // The run saw both outcomes, so it checked both halves of the rule.
    if (!HasFailure()) {
        EXPECT_GT(savedOks, 0);
        EXPECT_GT(failedOks, 0);
        EXPECT_GT(kills, 0);
    }
}

// A second copy of the program on the same data folder saves cutting conditions on the Tobrin
// machine between the user's steps in the first. Each save applies onto the files as they are, so
// the next start finds both copies' saves; each copy holds them once it has saved (the first one
// holds the model again after its own condition save, a dialog opening or a restart).
TEST_P(EditorSaveModelSeeds, TwoCopiesSavingInTurnKeepBothSessions)
{
    random.seed(GetParam() + 100);
    CLibraryManager other;
    other.SelectMachineByDriver(DEVICE_NAME_TOBRIN);
    ASSERT_TRUE(other.LoadLibraries(data));
    bool firstIsBehind = false;
    for (int i = 0; i < 200 && !HasFailure(); ++i) {
        std::string step = "step " + std::to_string(i) + ": ";
        if (Pick(100) < 20) {
            std::vector<QString> names;
            for (const auto& [name, state] : model.tools)
                names.push_back(name);
            const QStringList materials = model.MaterialNames(kTobrinID);
            const QString tool = names[Pick(names.size())];
            const QString material = materials[Pick(materials.size())];
            const int spindle = 7000 + 10 * Pick(100);
            step += "other copy saved " + tool.toStdString() + "," + material.toStdString();
            ASSERT_TRUE(other.SaveMillParam(tool, material, Conditions(spindle))) << step;
            model.conditions[kTobrinID][MillParamKey(tool, material)] = spindle;
            Compare(other, step + " (other copy)");
            firstIsBehind = true;
        } else {
            step += Step() + " [last OK: " + lastOk + "]";
            // A dialog that opens reads the other copy's saves.
            if (step.find("conditions saved") != std::string::npos || step.find("restart") != std::string::npos ||
                step.find("opened") != std::string::npos)
                firstIsBehind = false;
        }
        if (firstIsBehind) {
            // Only the next start: the first copy has not read the other's save yet.
            CLibraryManager next;
            next.SelectMachineByDriver(machine == kTobrinID ? DEVICE_NAME_TOBRIN : DEVICE_NAME_VESKO);
            ASSERT_TRUE(next.LoadLibraries(data)) << step;
            Compare(next, step + " (next start)");
        } else {
            CheckRule(step);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditorSaveModelSeeds, testing::Values(1u, 2u, 3u, 5u, 6u, 7u));

} // namespace
