/*
 * Forwards the dialogs' calls to the role objects of one shape operation, which the factory owns.
 * Initialize has to run first; until then the roles are null and the forwarding calls do nothing
 * or return a neutral value. The setters gather page, machine, tool and condition values in the
 * parameter record, and Output hands that record to the path generator together with the command
 * writer. The preview calls go to the viewer and do not touch the record.
 */
#include "operations/MillingFactory.h"

#include "operations/AbstractCalcurationMillParam.h"
#include "operations/AbstractParamManager.h"
#include "operations/AbstractPathGenerator.h"
#include "operations/AbstractPostProcessor.h"
#include "operations/AbstractSwitcher.h"
#include "operations/AbstractToolSelector.h"
#include "operations/AbstractViewer.h"
#include "operations/MillingPage.h"

namespace {

// Every condition a toolpath divides by or steps with must be above zero; a zero or negative one
// would make a job that never ends or never cuts. NaN fails too.
bool HasUsableConditions(const CAbstractParamManager& p)
{
    // Allowances and dwell time are not tested, because zero is a normal value for them: the
    // default calculation itself sets the finishing allowance and the dwell to 0.
    const double conditions[] = {
        static_cast<double>(p.m_nRoughSpindle), static_cast<double>(p.m_nFinishSpindle),
        p.m_dRoughXYSpeed, p.m_dRoughZSpeed, p.m_dFinishXYSpeed, p.m_dFinishZSpeed,
        p.m_dRoughXYPitch, p.m_dRoughZPitch, p.m_dFinishXYPitch, p.m_dFinishZPitch,
    };
    for (double v : conditions) {
        if (!(v > 0.0))
            return false;
    }
    return true;
}

} // namespace

// Constructor and destructor are defined here because the unique_ptr members need the complete
// role types, which the header only declares.
CMillingFactory::CMillingFactory() = default;
CMillingFactory::~CMillingFactory() = default;

std::unique_ptr<CAbstractCalcurationMillParam> CMillingFactory::CreateCalcMillParam() const
{
    // Callers have to expect null from a shape that offers no default conditions.
    return nullptr;
}

void CMillingFactory::SwitchControls(IControlHost* pDlg, bool bEnable, double)
{
    // The mode is asked for at each call, so it follows the record's present values. The base
    // ignores the tool radius; an override can use it.
    if (m_pSwitcher)
        m_pSwitcher->Switch(pDlg, OperationMode(), bEnable);
}

void CMillingFactory::SelectTools(QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                                  double dLimit)
{
    if (m_pToolSelector)
        m_pToolSelector->Select(OperationMode(), pNames, pTypes, pValues, dLimit);
}

void CMillingFactory::Initialize()
{
    // These calls are virtual, so they cannot move into the constructor: there they would reach
    // the base versions and give null. A second call would replace the objects and lose the values
    // gathered in the record.
    m_pPostProcessor = CreatePostProcessor();
    m_pPathGenerator = CreatePathGenerator();
    m_pParamManager = CreateParamManager();
    m_pViewer = CreateViewer();
    m_pSwitcher = CreateSwitcher();
    m_pToolSelector = CreateToolSelector();
}

void CMillingFactory::GetParamFromPage(CMillingPage* pPage)
{
    if (pPage && m_pParamManager)
        pPage->FillParamManager(*m_pParamManager);
}

void CMillingFactory::SetViewerFromPage(CMillingPage* pPage)
{
    if (pPage && m_pViewer)
        pPage->PushToViewer(*m_pViewer);
}

void CMillingFactory::SetMachineInfo(double dMaxXYSpeed, double dMaxZSpeed, double dShankDiameter)
{
    if (m_pParamManager)
        m_pParamManager->SetMachineInfo(dMaxXYSpeed, dMaxZSpeed, dShankDiameter);
}

int CMillingFactory::Validate(QString& strMessage)
{
    // Without a record the answer is also 0, so 0 alone does not prove that a check ran.
    return m_pParamManager ? m_pParamManager->Validate(strMessage) : 0;
}

int CMillingFactory::CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength, QString& strMessage)
{
    return m_pParamManager ? m_pParamManager->CheckTool(nToolType, dToolDiameter, dToolEffectLength, strMessage) : 0;
}

bool CMillingFactory::ConfirmDepth(double dToolAngle)
{
    // A missing record counts as a refusal here, unlike in Validate and CheckTool, which then
    // report no failure.
    return m_pParamManager && m_pParamManager->ConfirmDepth(dToolAngle);
}

void CMillingFactory::SetMillParam(const tagMILLPARAM& mp)
{
    if (m_pParamManager)
        m_pParamManager->SetMillParam(mp);
}

void CMillingFactory::SetToolInfo(double dToolRadius, double dToolEffectLength, double dToolAngle)
{
    if (!m_pParamManager)
        return;
    m_pParamManager->m_dToolRadius = dToolRadius;
    // Prepare sees the new radius but still the effective length and angle of the previous call;
    // moving it changes what it can work from.
    m_pParamManager->Prepare();
    m_pParamManager->m_dToolEffectLength = dToolEffectLength;
    m_pParamManager->m_dToolAngle = dToolAngle;
}

void CMillingFactory::SetStockerNo(int nStockerNo)
{
    if (m_pParamManager)
        m_pParamManager->m_nStockerNo = nStockerNo;
}

void CMillingFactory::SetOrigin(const CVector& vOrigin)
{
    if (m_pParamManager)
        m_pParamManager->m_vOrigin = vOrigin;
}

bool CMillingFactory::Output(bool bToFile, const QString& strPrinter, const QString& strTarget)
{
    // Output needs only these three roles; a shape without viewer, switcher or tool selector can
    // still cut.
    if (!m_pPostProcessor || !m_pPathGenerator || !m_pParamManager)
        return false;
    if (!HasUsableConditions(*m_pParamManager))
        return false;
    if (!m_pPostProcessor->OpenOutput(bToFile, strPrinter, strTarget))
        return false;
    // A job that failed, before writing or part-way, is withdrawn: no empty or partial file is left
    // and the machine never runs a job cut short.
    if (!m_pPathGenerator->Execute(m_pParamManager.get(), m_pPostProcessor.get())) {
        m_pPostProcessor->DiscardOutput();
        return false;
    }
    // The result of closing decides, so a job that fails only at this last step is not reported as
    // done.
    return m_pPostProcessor->CloseOutput();
}

void CMillingFactory::DrawPreview(IPreviewCanvas& canvas, const QRect& rect)
{
    // To be called before DrawLabels, since the base viewer's Paint fills rect with white.
    if (m_pViewer)
        m_pViewer->Paint(canvas, rect);
}

void CMillingFactory::DrawLabels(IPreviewCanvas& canvas)
{
    if (m_pViewer)
        m_pViewer->PaintLabels(canvas);
}

void CMillingFactory::SetViewerBitmap(unsigned int nBitmapID)
{
    // Only the id changes here; the base viewer notices it and decodes the new picture at its next
    // Paint.
    if (m_pViewer)
        m_pViewer->m_nBitmapID = nBitmapID;
}

std::unique_ptr<CAbstractPostProcessor> CMillingFactory::CreatePostProcessor()
{
    // The base creates no roles, so a shape overrides just the creators it needs and the null
    // tests above cover the rest.
    return nullptr;
}

std::unique_ptr<CAbstractPathGenerator> CMillingFactory::CreatePathGenerator()
{
    return nullptr;
}

std::unique_ptr<CAbstractParamManager> CMillingFactory::CreateParamManager()
{
    return nullptr;
}

std::unique_ptr<CAbstractViewer> CMillingFactory::CreateViewer()
{
    return nullptr;
}

std::unique_ptr<CAbstractSwitcher> CMillingFactory::CreateSwitcher()
{
    return nullptr;
}

std::unique_ptr<CAbstractToolSelector> CMillingFactory::CreateToolSelector()
{
    return nullptr;
}
