#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class CAbstractCalcurationMillParam;
class CAbstractParamManager;
class CAbstractPathGenerator;
class CAbstractPostProcessor;
class CAbstractSwitcher;
class CAbstractToolSelector;
class CAbstractViewer;
class CMillingPage;
class CVector;
class IControlHost;
class IPreviewCanvas;
struct tagMILLPARAM;

// One shape operation as the dialogs see it: the factory creates the shape's six role objects
// once (command writer, path generator, parameter record, preview, switcher of the cut dialog's
// fields, tool selector) and forwards every step of a cut and of the preview to them. Each shape
// has one factory for the whole run, reached through its GetInstance.
class CMillingFactory
{
public:
    CMillingFactory();
    virtual ~CMillingFactory();

    CMillingFactory(const CMillingFactory&) = delete;
    CMillingFactory& operator=(const CMillingFactory&) = delete;

    // A new calculator of the shape's default cutting conditions; none in the base.
    virtual std::unique_ptr<CAbstractCalcurationMillParam> CreateCalcMillParam() const;
    // Switches the cut dialog's fields that the shape does not use in the record's mode.
    virtual void SwitchControls(IControlHost* pDlg, bool bEnable, double dToolRadius);
    // Keeps in pNames the tools the shape admits in the record's mode.
    virtual void SelectTools(QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                             double dLimit);

    // Creates the six role objects: writer, generator, record, viewer, switcher, tool selector.
    void Initialize();

    void GetParamFromPage(CMillingPage* pPage);
    void SetViewerFromPage(CMillingPage* pPage);
    // Speeds mm/min.
    void SetMachineInfo(double dMaxXYSpeed, double dMaxZSpeed, double dShankDiameter);
    // The first failed shape check as a string id, its text in strMessage; 0 when the shape is valid.
    int Validate(QString& strMessage);
    int CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength, QString& strMessage);
    // dToolAngle: the half angle of a V tool's V (its profile's RadiusAngle), degrees.
    bool ConfirmDepth(double dToolAngle);
    void SetMillParam(const tagMILLPARAM& mp);
    // The record adjusts itself to the radius before it takes the effective length and the V tool's
    // half angle.
    void SetToolInfo(double dToolRadius, double dToolEffectLength, double dToolAngle);
    void SetStockerNo(int nStockerNo);
    void SetOrigin(const CVector& vOrigin);
    // Writes the job to the file strTarget, or as a job titled strTarget to the print queue
    // strPrinter. True only when the whole job was written and taken; a job that fails is withdrawn
    // (a file it was to replace stays as it was). Conditions that would make no sensible job (a
    // spindle speed, feed, path interval or depth of cut not above zero) are refused before
    // anything is opened.
    bool Output(bool bToFile, const QString& strPrinter, const QString& strTarget);
    void DrawPreview(IPreviewCanvas& canvas, const QRect& rect);
    void DrawLabels(IPreviewCanvas& canvas);
    // The preview's background picture.
    void SetViewerBitmap(unsigned int nBitmapID);

protected:
    virtual std::unique_ptr<CAbstractPostProcessor> CreatePostProcessor();
    virtual std::unique_ptr<CAbstractPathGenerator> CreatePathGenerator();
    virtual std::unique_ptr<CAbstractParamManager> CreateParamManager();
    virtual std::unique_ptr<CAbstractViewer> CreateViewer();
    virtual std::unique_ptr<CAbstractSwitcher> CreateSwitcher();
    virtual std::unique_ptr<CAbstractToolSelector> CreateToolSelector();

    // The mode that the switcher and the tool selector get, worked out from the record; the base
    // has only mode 0.
    virtual int OperationMode() const { return 0; }

    // The one factory of a shape, made and initialised on the first call and kept to the end of
    // the program; each shape's GetInstance returns it.
    template <class TFactory>
    static TFactory* SingleInstance()
    {
        static TFactory factory;
        static const bool initialized = (factory.Initialize(), true);
        (void)initialized;
        return &factory;
    }

    std::unique_ptr<CAbstractPostProcessor> m_pPostProcessor;
    std::unique_ptr<CAbstractPathGenerator> m_pPathGenerator;
    std::unique_ptr<CAbstractParamManager> m_pParamManager;
    std::unique_ptr<CAbstractViewer> m_pViewer;
    std::unique_ptr<CAbstractSwitcher> m_pSwitcher;
    std::unique_ptr<CAbstractToolSelector> m_pToolSelector;
};
