#include "shell/captions.h"

#include <string>

#include "common/run_state.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::shell {

namespace {

const CaptionRow kWelcomeFTable[] = {
    {"MainFun", "Menu", "MainFunctions", "主要功能"},
    {"CalRawData", "Menu", "Calculate raw data off-line", "离线处理数据"},
    {"ChangeCalData", "Menu", "Change calculated data", "修改已处理数据"},
    {"CalRawDataontime", "Menu", "Calculate raw data on-line", "在线实时处理数据"},
    {"UpdateRecordM", "Menu", "UpdateRecords", "版本升级记录"},
    {"Reference", "Menu", "ReferencesForCitation", "引用文献"},
    {"Tips", "Menu", "SignalSelectionTips", "信号选择提示"},
    {"Help", "Menu", "Help", "帮助"},
    {"CalCEleOxi", "Menu", "Calculation coefficient of element and oxide", "元素和氧化物含量转换系数"},
};

const CaptionRow kPeltrixMTable[] = {
    {"", "Form", "Peltrix - Initial Setting ", "初始设置"},
    {"Frame3", "Frame", "Calibration Information", "校正信息"},
    {"LaserIsoAge", "OptionButton", "U-Pb Age / Ele. Cont.", "U-Pb年龄及元素含量"},
    {"SinP", "CheckBox", "SP", "单脉冲"},
    {"LaserEleContent", "OptionButton", "TRA Element Content", "元素含量分析"},
    {"IsotopicRatio", "OptionButton", "TRA Isotope Ratio", "同位素比值分析"},
    {"CalFF", "OptionButton", "Calculate Fract. Factor", "计算分馏因子"},
    {"SolutionEle", "OptionButton", "Solution Anal.", "溶液分析数据"},
    {"OxideCor", "CheckBox", "Oxide/Hydroxide Interfer. Corr.", "氧化物校正"},
    {"InterStandard", "OptionButton", "Rock standards", "国际标准物质"},
    {"MultiEleSolut", "OptionButton", "Multi-element solution", "多元素标准溶液"},
    {"TimeDrifCorr", "OptionButton", "Time-drift correction", "仅时间漂移校正"},
    {"Frame1", "Frame", "Analysis Information", "分析信息"},
    {"Label1", "Label", "Sample type", "样品类型"},
    {"Label2", "Label", "Element QC", "含量分析QC"},
    {"Label3", "Label", "QC standard for isotope ratios", "同位素比值分析QC"},
    {"Label4", "Label", "Analyzer", "分  析  人"},
    {"Label5", "Label", "Sample owner", "送  样  人"},
    {"Option1", "OptionButton", "Prefix of Filename", "文件前缀或批号"},
    {"FirstF", "CheckBox", "Name of First file", "第一个文件"},
    {"DataCalibration", "CommandButton", "Calibration + Correction", "下一步"},
    // Controls of this program's window beyond the original table.
    {"Label6", "Label", "File of Analysis List", "分析列表文件"},
    {"SubtractBKG", "CheckBox", "Subtract Background", "扣除背景"},
};

const CaptionRow kCaliFigureTable[] = {
    {"", "Form", "Multi-standard calibration", "多外标校正设置"},
    {"TRAAnalysis", "Menu", "TRAnalysis", "TRA参数"},
    {"ChooseCaliType", "Menu", "Calibration method", "外标校正类型"},
    {"AYCFData", "Menu", "MRMC-AYC Calibration", "多外标-无内标校正"},
    {"ESISData", "Menu", "MRMC-ISN Calibration", "多外标-单内标校正"},
    {"SESData", "Menu", "SimpMRMC Calibration", "简单外标法校正"},
    {"DeleteEle", "Menu", "Delete isotope", "删除选定同位素"},
    {"Deletesheets", "Menu", "Delete rawdata sheets", "删除工作表"},
    {"ShowChooseInte", "Menu", "TRA signal selection", "切换至信号选择界面"},
    {"DisplayREECalRep", "Menu", "Display", "显示设置"},
    {"ShowStandResult", "Menu", "Show results of standards", "显示标样结果"},
    {"ShowCaliFigure", "Menu", "Calibration Figure", "返回到校正工作曲线"},
    {"ShowREE", "Menu", "REE patterns", "显示REE分配曲线"},
    {"SHActiveAnalysis", "Menu", "Hide analysis", "显示当前分析"},
    {"ShowReport", "Menu", "Report", "显示分析结果"},
    {"SHRVSheet", "Menu", "Show R.V. sheet", "显示标准物质推荐值"},
    {"SHISheet", "Menu", "Show INFORMATION sheet", "显示信息工作表"},
    {"SHCSheet", "Menu", "Show CALCULATION sheet", "显示漂移校正工作表"},
    {"SHCiSheet", "Menu", "Show CALIBRATION sheet", "显示定量校正工作表"},
    {"SHESSheet", "Menu", "Show ELEMENTSUMMARY sheet", "显示数据汇总表"},
    {"SHLRSheet", "Menu", "Show LASTREPORT sheet", "显示最终数据"},
    {"SHRDSheet", "Menu", "Show RAWDATA sheet", "显示当前样品原始数据"},
    {"Report", "Menu", "SaveExp", "保存输出"},
    {"SaveCalData", "Menu", "Save the calculated data", "保存当前文件"},
    {"ExportIntensity", "Menu", "Export intensity", "输出信号强度"},
    {"ExportReport", "Menu", "Export report", "输出正式报告"},
    {"ExportREE", "Menu", "Export REE patterns", "输出REE曲线"},
    {"ModelComponent", "Menu", "ModelComp", "模式组分"},
    {"Silicate", "Menu", "Silicate", "硅酸盐"},
    {"Metal", "Menu", "Metal", "金属/合金"},
    {"Oxide", "Menu", "Oxide", "氧化物"},
    {"Sulfide", "Menu", "Sulfide", "硫化物"},
    {"Fluoride", "Menu", "Fluoride", "氟化物"},
    {"Carbonate", "Menu", "Carbonate", "碳酸盐"},
    {"SettingP", "Menu", "OxideCorr", "干扰校正"},
    {"Help", "Menu", "Help", "帮助"},
    {"HelpInfor", "Menu", "Help information", "帮助信息"},
    {"Admin", "Menu", "Administrator", "管理员"},
    {"MSCLabel1", "Label", "Corr. Coef.", "相关系数"},
    {"MSCLabel2", "Label", "Intercept", "截距"},
    {"MSCLabel3", "Label", "Slope", "斜率"},
    {"NoCal", "OptionButton", "No Calibration", "不校正"},
    {"RevisedbyHand", "OptionButton", "Experiential Correct", "经验校正"},
    {"SimpleLinearFit", "OptionButton", "Simple Linear Fit", "简单线性拟合"},
    {"NormalCal", "OptionButton", "Content-weighted", "含量权重拟合"},
    {"TDCor", "CheckBox", "Time-drift correction", "灵敏度漂移校正"},
    {"CorrOxideAll", "CheckBox", "Corr oxideinterfer of all", "全部校正氧化物干扰"},
    {"ChooseNIS", "CheckBox", "Used ELE as IS/Normalizing element", "作为内标/归一化元素"},
    {"MSCLabel4", "Label", "Element", "同位素"},
    {"MSCLabel5", "Label", "Standard", "标准样品"},
    {"DelAllEle", "CheckBox", "All Ele.", "所有元素"},
    {"RoverAllStd", "OptionButton", "Recover to default", "恢复至默认设置"},
    {"ConfirmEleC", "CommandButton", "Confirm", "确认"},
    {"MSCLabel6", "Label", "Results of Standards", "标准样品分析结果"},
    // Controls of this program's window beyond the original table.
    {"ShowElement", "Frame", "ElementName", "元素"},
    {"Label13", "Label", "Name", "名称"},
    {"Label10", "Label", "Cor.Value", "校正值"},
    {"Label11", "Label", "Ref. Value", "参考值"},
    {"ShowUp5", "CommandButton", "Back", "上一页"},
    {"ShowDown5", "CommandButton", "Forward", "下一页"},
};

const CaptionRow kChooseIntegralTable[] = {
    {"CalculateIHRatio", "Menu", "Calculate inclusion/host ratio", "计算包裹体/寄主矿物比例"},
    {"FixedInteTime", "Menu", "Fixed integrate interval", "设置为固定积分时间"},
    {"IsoRSetting", "Menu", "Isotope ratio setting", "同位素比值设置"},
    {"Settinguncertainty", "Menu", "Setting uncertainty", "不确定度设置"},
    {"DelRedundantData", "Menu", "Delete redundant data", "删除冗余数据"},
    {"ResetIntervalInterval", "Menu", "Reset integrate interval", "恢复积分区间至默认"},
    {"ShowRawTRA", "Menu", "Show raw TRA data", "显示原始的TRA数据"},
    {"ShowCaliFigure", "Menu", "Multi-standards calibration", "切换至含量校正窗口"},
    {"", "Form", "Signal Selection", "时间分辨分析信号选择"},
    {"mainmenu", "Menu", "Setting", "参数设置"},
    {"CommonPbCorrection", "Menu", "Common Pb correction", "普通Pb校正"},
    {"ExportSPD", "Menu", "Export single pulse data", "输出单脉冲数据"},
    {"ShowTF", "Menu", "Display", "显示设置"},
    {"SHActiveAnalysis", "Menu", "Hide active analysis", "隐藏当前分析"},
    {"SHIStandards", "Menu", "Hide isotope standards", "隐藏同位素标准"},
    {"SHEStandards", "Menu", "Hide element standards", "隐藏元素标准"},
    {"TRAFigure", "Menu", "TRA Figures", "切换至信号选择"},
    {"RatioAgeError", "Menu", "Ratio/Age/Uncertainty", "比值/年龄/不确定度"},
    {"Age", "Menu", "U-Th-Pb age", "显示U-Th-Pb年龄"},
    {"Ratio", "Menu", "Isotope ratio", "显示同位素比值"},
    {"AgeUncertainty", "Menu", "Age uncertainty", "年龄不确定度"},
    {"REEPattern", "Menu", "REE patterns", "REE分配曲线"},
    {"HAnalysisREE", "Menu", "Hide selected analysis", "隐藏REE分配曲线"},
    {"SAnalysisREE", "Menu", "Show selected analysis", "显示REE分配曲线"},
    {"AgeeHfPlot", "Menu", "Plot of measured 176/177Hf ratios vs. reference values", "176/177Hf测定值与参考值对比图"},
    {"ShowReport", "Menu", "Results", "显示分析结果"},
    {"SHRVSheet", "Menu", "Show R.V. sheet", "显示标准物质推荐值"},
    {"SHISheet", "Menu", "Show INFORMATION sheet", "显示信息工作表"},
    {"SHCSheet", "Menu", "Show CALCULATION sheet", "显示漂移校正工作表"},
    {"SHCiSheet", "Menu", "Show CALIBRATION sheet", "显示定量校正工作表"},
    {"SHESSheet", "Menu", "Show ELEMENTSUMMARY sheet", "显示数据汇总表"},
    {"SHFFSheet", "Menu", "Show FORFIGURE sheet", "显示绘图数据表"},
    {"SHASheet", "Menu", "Show rawdata of selected analysis", "显示当前样品原始数据"},
    {"FiltePeak", "Menu", "Filter", "滤峰设置"},
    {"Low2Blank", "Menu", "Filtering rules", "滤峰准则"},
    {"sigma2rule", "Menu", "2 sigma rule", "2 Sigma准则"},
    {"sigma3rule", "Menu", "3 sigma rule", "3 Sigma准则"},
    {"FilterPeakSig", "Menu", "    Removing Peak", "    滤掉异常峰值"},
    {"UnFilterPeakSig", "Menu", "    Recovering Peak", "    恢复滤峰操作"},
    {"FilterPeakBG", "Menu", "    Removing Peak", "    滤掉异常峰值"},
    {"UnFilterPeakBG", "Menu", "    Recovering Peak", "    恢复滤峰操作"},
    {"FilterPeakSigAll", "Menu", "    Removing Peak", "    滤掉异常峰值"},
    {"UnFilterPeakSigAll", "Menu", "    Recovering Peak", "    恢复滤峰操作"},
    {"FilterPeakBGAll", "Menu", "    Removing Peak", "    滤掉异常峰值"},
    {"UnFilterPeakBGAll", "Menu", "    Recovering Peak", "    恢复滤峰操作"},
    {"Information", "Menu", "Parameter", "使用参数"},
    {"SaveExport", "Menu", "SaveExp", "保存输出"},
    {"SaveCalData", "Menu", "Save the calculated data", "保存当前文件"},
    {"ExportIntensity", "Menu", "Export intensity", "输出信号强度"},
    {"ExportReport", "Menu", "Export report", "输出正式报告"},
    {"ExportREE", "Menu", "Export REE patterns", "输出REE曲线"},
    {"Helpm", "Menu", "Help", "帮助"},
    {"SHElement", "CheckBox", "Shown", "隐藏"},
    {"CheckTime", "Label", "Integrating time", "积分时间"},
    {"DMBCCAgeBulk", "Label", "Normalized to", "总量归一化值"},
    {"ConcordanceT", "Label", "Concordance", "年龄谐和度"},
    {"Label1", "Label", "BG Start", "背景开始"},
    {"Label2", "Label", "BG End", "背景结束"},
    {"SigSLab", "Label", "SIG Start", "信号开始"},
    {"SigELab", "Label", "SIG End", "信号结束"},
    {"Label3", "Label", "Fixed background", "固定背景积分长度"},
    // Controls of this program's window beyond the original table.
    {"SampleAgeFe", "Label", "Fe2+/total Fe", "Fe2+/全铁"},
    {"FixedBKG", "CheckBox", "FixedBG", "固定背景"},
    {"RFP", "Label", "Ratio of Filter/(Filter+Particle)", "滤峰比例"},
    {"ChangPageLab", "Label", "Analysis", "样品"},
    {"FRValFixed", "CheckBox", "Fixed", "固定"},
    {"SAM0", "Menu", "Sample Signal", "样品信号"},
    {"Selectedsample", "Menu", "SELECTED ANALYSIS", "当前分析"},
    {"Allsamples", "Menu", "ALL ANALYSES", "全部分析"},
    {"SAM1", "Menu", "Background Signal", "背景信号"},
    {"ALL0", "Menu", "SELECTED ANALYSIS", "当前分析"},
    {"ALL1", "Menu", "ALL ANALYSES", "全部分析"},
    {"Help", "Menu", "Help information", "帮助信息"},
};

const CaptionRow kIsotopeCorCalTable[] = {
    {"", "Form", "Setting for isotope analysis ", "同位素比值校正方法及设置"},
    {"Label1", "Label", "Isotope STD List", "同位素标准列表"},
    {"FFComparison", "Frame", "Fractionation factor of measured element (FF)", "分馏因子平均值(FF)"},
    {"CorrInsFF", "OptionButton", "Using synchronous FF", "采用实时的分馏因子"},
    {"CorrAveFF", "OptionButton", "Using average FF", "采用分馏因子平均值"},
    {"ApplyFFofSTD", "OptionButton", "Measured by STD", "采用外标的分馏因子"},
    {"Frame1", "Frame", "Calibration and Correction", "分馏和漂移校正"},
    {"ExternalCalibration", "CheckBox", "External calibration", "采用外标校正"},
    {"TimeDriftCorr", "CheckBox", "Time-drift correction", "时间漂移校正"},
    {"ResetExternalStandards", "CommandButton", "Reset isotope QC/ExtSTD", "重设QC/外标样品"},
    {"DelAddExtSTD", "Frame", "Delete/Add ExtSTD", "删除/增加外标样品"},
    {"DeleteStd", "CommandButton", "Cancel", "删除"},
    {"AddStd", "CommandButton", "Validate", "增加"},
    {"NoInterferenceCorr", "CheckBox", "Ignore interferences", "不进行同位素干扰校正"},
    {"AnalyteFF", "OptionButton", "Using synchronous FF", "采用样品实测值"},
};

const CaptionRow kUncertaintySettingTable[] = {
    {"", "Form", "Setting Uncertainty", "不确定度设置"},
    {"STDUncer", "CheckBox", "Use 1s of the preferred ratios", "采用推荐值的1s传递误差"},
    {"ConDecayUnc", "CheckBox", "Taking the uncertainties of decay constants into consideration (U-Pb)", "在计算年龄不确定度时，考虑衰变常数不确定度的贡献"},
    {"SigmaGroup", "Frame", "Uncertainty of the final results", "分析结果不确定度"},
    {"UncertaintyfromSTD", "Frame", "Uncertainty propagated from external standard", "误差传递中来自外标的不确定度"},
    // Controls of this program's window beyond the original table.
    {"sigma1", "OptionButton", "1 sigma", "1σ"},
    {"sigma2", "OptionButton", "2 sigma", "2σ"},
    {"sigma3", "OptionButton", "3 sigma", "3σ"},
};

const CaptionRow kSettingISFigTable[] = {
    {"", "Form", "Setting of elemental variation plot and others", "内标元素变化图及其他设置"},
    {"Label1", "Label", "Variation range of one element:", "显示指定变化幅度线"},
    {"Check1", "CheckBox", "Highlight QC sample", "突显QC样品"},
    {"Label3", "Label", "Highlight one sample:", "突显特定样品"},
    {"Option2", "OptionButton", "Count variation", "信号强度/计数"},
    {"Option1", "OptionButton", "Content variation", "显示最终含量"},
    {"linearfit", "OptionButton", "Show linear fit", "显示线性拟合线"},
    {"averagevalue", "OptionButton", "Show average value", "显示平均值"},
    {"Label4", "Label", "Total Gas Flow", "总气体流速"},
    {"Frame2", "Frame", "Internal Standard Concentration", "内标元素浓度"},
    {"Label8", "Label", "Sample Sol.", "样品溶液"},
    {"InputISValue", "CommandButton", "Confirm", "确认"},
};

const CaptionRow kInclusionTable[] = {
    {"", "Form", "Melt/Fluid inclusion", "熔体/流体包裹体"},
    {"Inclusiontype", "Menu", "Inclusion type", "包裹体类型"},
    {"SilicateI", "Menu", "Silicate", "硅酸盐"},
    {"CarbonateI", "Menu", "Carbonate", "碳酸盐"},
    {"SulfideI", "Menu", "Sulfide", "硫化物"},
    {"FluidI", "Menu", "Fluid inclusion", "流体包裹体"},
    {"MatrixSubtractMethod1", "Menu", "Subtracting host", "寄主矿物扣除方法"},
    {"Elementcount", "Menu", "Element count(cps)", "分析信号法"},
    {"Elementcontent", "Menu", "Element content", "元素含量法"},
    {"Elementratio", "Menu", "Element ratio", "元素比值法"},
    {"KdElement", "Menu", "Kd(Element)", "元素分配系数法"},
    {"KdFeMg", "Menu", "Kd(Fe/Mg)", "KdFeMg法"},
    {"HelpIS", "Menu", "Help", "帮助"},
    {"Label4", "Label", "Component for normalization", "归一化元素/组分"},
    {"Label3", "Label", "Given value", "给定值"},
    {"Label5", "Label", "BulkSal = Bulk salinity:   BulkCom = Bulk component", " BulkSal = 总盐度:   BulkCom = 总含量"},
    {"Label2", "Label", "Elements for subtracting host", "用来扣除寄主矿物的元素"},
    {"Label13", "Label", "Meas. value", "测定值"},
    {"Label14", "Label", "Given value", "给定值"},
    {"SameMatrix", "CheckBox", "Use same matrix for all inclusion", "所有包裹体采用相同寄主矿物扣除"},
    {"FindProportion", "CommandButton", "Subtract host", "扣除计算"},
    {"RecoverCalculate", "CommandButton", "Recover", "恢复扣除"},
};

const CaptionRow kOutputReportTable[] = {
    {"", "Form", "Information for Report", "输出正式报告"},
    {"Label1", "Label", "Saving path", "文件保存位置"},
    {"Label2", "Label", "File name", "保存文件名"},
    {"AnalBatchCaption", "Label", "Anal. batch", "分析批次"},
    {"Label3", "Label", "Owner", "送样人"},
    {"Label4", "Label", "Analyzer", "分析人"},
    {"Label5", "Label", "Date", "报告日期"},
    {"Label6", "Label", "SampleType", "样品类型"},
    {"ICPctname", "CheckBox", "Samples were prepared by the owner", "样品前处理由送样人自己完成"},
    {"Command1", "CommandButton", "Next", "下一步"},
    {"FormatCover", "CheckBox", "Format Report Cover", "定制报告封面"},
    {"FormatData", "CheckBox", "Format Report Data", "格式化报告数据"},
    {"FormatNotice", "CheckBox", "Format Charging Notice", "定制收费通知"},
    // Controls of this program's window beyond the original table.
    {"Frame1", "Frame", "Setting of Report", "报告设置"},
};

// The reopening window writes its few Chinese captions in its own load.
const CaptionRow kChangeCalibratedDataTable[] = {
    {"", "Form", "Select the calibrated data file", "修改已处理数据"},
    {"GotoLastFolder", "CommandButton", "The last folder", "最后保存位置"},
    {"Command1", "CommandButton", "Next", "下一步"},
    {"LAICPMSAnalysis", "OptionButton", "LA-ICP-MS Analysis", "激光剥蚀分析数据"},
    {"SolutionAnalysis", "OptionButton", "Solution-ICP-MS Analysis", "溶液分析数据"},
};

struct NamedTable {
  std::string_view window;
  std::span<const CaptionRow> rows;
};

const NamedTable kTables[] = {
    {"WelcomeF", kWelcomeFTable},
    {"PeltrixM", kPeltrixMTable},
    {"CaliFigure", kCaliFigureTable},
    {"ChooseIntegral", kChooseIntegralTable},
    {"IsotopeCorCal", kIsotopeCorCalTable},
    {"UncertaintySetting", kUncertaintySettingTable},
    {"SettingISFig", kSettingISFigTable},
    {"Inclusion", kInclusionTable},
    {"OutputReport", kOutputReportTable},
    {"ChangeCalibratedData", kChangeCalibratedDataTable},
};

void writeCaption(ui::Window& w, const CaptionRow& row, const char* text) {
  const std::string_view kind = row.kind;
  if (kind == "Form") {
    w.setCaption(text);
  } else if (kind == "Menu") {
    w.menu(row.control).setCaption(text);
  } else {
    auto* c = dynamic_cast<ui::CaptionedControl*>(&w.control(row.control));
    if (!c) throw ui::NoSuchControl(w.name() + "." + row.control + " has no caption");
    c->setCaption(text);
  }
}

void applyColumn(ui::Window& w, bool chinese) {
  for (const CaptionRow& row : CaptionTable(w.name())) writeCaption(w, row, chinese ? row.chinese : row.english);
}

}  // namespace

bool EnglishInterface() {
  return run().UILanguage == "English";
}

std::span<const CaptionRow> CaptionTable(std::string_view window) {
  for (const NamedTable& t : kTables)
    if (t.window == window) return t.rows;
  return {};
}

std::vector<std::string_view> CaptionTableWindows() {
  std::vector<std::string_view> names;
  for (const NamedTable& t : kTables) names.push_back(t.window);
  return names;
}

std::string CaptionText(std::string_view window, std::string_view control) {
  for (const CaptionRow& row : CaptionTable(window))
    if (control == row.control) return EnglishInterface() ? row.english : row.chinese;
  return {};
}

void ApplyChineseCaptions(ui::Window& w) { applyColumn(w, true); }
void ApplyEnglishCaptions(ui::Window& w) { applyColumn(w, false); }

void EnglishSharedCaptions() {
  RunState& r = run();
  ui::app().setMessageTitles("Information", "提示信息");
  r.Messages = RunState::OwnMessages{};
  r.NotePlaceholderCaption = "Please write note here!";
  r.MsgTitle = "Information";
  ui::app().setButtonLanguage(ui::ButtonLanguage::English);
  r.Captions[Caption::ShowActiveAnalysis] = "Show active analysis";
  r.Captions[Caption::HideActiveAnalysis] = "Hide active analysis";
  r.Captions[Caption::ShowInformationSheet] = "Show INFORMATION sheet";
  r.Captions[Caption::HideInformationSheet] = "Hide INFORMATION sheet";
  r.Captions[Caption::ShowCalibrationSheet] = "Show CALIBRATION sheet";
  r.Captions[Caption::HideCalibrationSheet] = "Hide CALIBRATION sheet";
  r.Captions[Caption::ShowCalculationSheet] = "Show CALCULATION sheet";
  r.Captions[Caption::HideCalculationSheet] = "Hide CALCULATION sheet";
  r.Captions[Caption::ShowElementSummarySheet] = "Show ELEMENTSUMMARY sheet";
  r.Captions[Caption::HideElementSummarySheet] = "Hide ELEMENTSUMMARY sheet";
  r.Captions[Caption::ShowForFigureSheet] = "Show FORFIGURE sheet";
  r.Captions[Caption::HideForFigureSheet] = "Hide FORFIGURE sheet";
  r.Captions[Caption::ShowRVSheet] = "Show R.V. sheet";
  r.Captions[Caption::HideRVSheet] = "Hide R.V. sheet";
  r.Captions[Caption::ShowRawData] = "Show rawdata of selected analysis";
  r.Captions[Caption::HideRawData] = "Hide rawdata of selected analysis";
  r.Captions[Caption::ShowLastReportSheet] = "Show LASTREPORT sheet";
  r.Captions[Caption::HideLastReportSheet] = "Hide LASTREPORT sheet";
  r.Captions[Caption::ShowIsoStandards] = "Show isotope standards";
  r.Captions[Caption::HideIsoStandards] = "Hide isotope standards";
  r.Captions[Caption::ShowEleStandards] = "Show element standards";
  r.Captions[Caption::HideEleStandards] = "Hide element standards";
  r.Captions[Caption::ShowStdResults] = "Show results of standards";
  r.Captions[Caption::HideStdResults] = "Hide results of standards";
  r.Captions[Caption::DeleteIsotope] = "Delete isotope";
  r.Captions[Caption::AddIsotope] = "Add isotope";
  r.Captions[Caption::Shown] = "Shown";
  r.Captions[Caption::Hidden] = "Hidden";
  r.Captions[Caption::NormalizingEle] = "Selecting normalizing element";
  r.Captions[Caption::InternalStdEle] = "Selecting internal standard element";
  r.Captions[Caption::IntegratingTime] = "Integrating time: ";
  r.Captions[Caption::ParaInfor] = "ParaInfor";
  r.Captions[Caption::DeleteAll] = "Delete all";
  r.Captions[Caption::Delete] = "Delete ";
  r.Captions[Caption::Add] = "Add ";
  r.Captions[Caption::AddAllStd] = "Add all STD/";
  r.Captions[Caption::AllElements] = "all elements";
  r.Captions[Caption::PreferredRatio1s] = "Set 1s of preferred ratios to be ";
  r.Captions[Caption::HfRatioPlot] = "Plot of measured 176/177Hf ratios vs. reference values";
  r.Captions[Caption::AgeEHfPlot] = "Age-eHf(t) plot";
  r.Captions[Caption::FFMethod] = "Method for obtaining FF";
  r.Captions[Caption::RorFR] = "Ratio";
  r.Captions[Caption::CalculatedbySTD] = "Calculated using RM";
  r.Captions[Caption::MeasuredbySTD] = "Measured by pure STD";
}

void ChineseSharedCaptions() {
  RunState& r = run();
  ui::app().setMessageTitles("Information", "提示信息");
  // The program's own messages; a report whose steps failed names them in
  // English and says so in English too.
  r.Messages = RunState::OwnMessages{};
  r.NotePlaceholderCaption = "请在此填写备注！";
  r.Messages.resultsSaved = "计算结果已保存为 %1";
  r.Messages.reportSaved = "报告已保存为 %1";
  r.Messages.reportAndResultsSaved = "报告已保存为 %1，其计算结果同时保存为 %2";
  r.Messages.exportSaved = "导出文件已保存为 %1";
  r.Messages.reeSaved = "REE分配曲线已保存为 %1";
  r.Messages.replaceResult =
      "结果文件 %1 已经存在，且不是本次计算打开或保存的。是否用本次计算的结果替换它？\n"
      "选择“否”将保留该文件，本次结果另存为 %2。";
  r.Messages.help =
      "Peltrix %1\n\n使用说明为 %2 中的 README.md 及 docs/ 文件夹：docs/windows.md 介绍各窗口与菜单，"
      "docs/first-start.md 介绍结果文件夹与参数文件，docs/results-and-reports.md 介绍结果与报告。\n\n"
      "使用 Peltrix 时如需帮助，请联系运行本程序的实验室的技术支持（实验室负责人可告知联系方式）。";
  r.Messages.oxideUncorrected =
      "氧化物/氢氧化物干扰校正已开启，但没有元素采用氧化物校正后的含量：%1 中的所有含量均未经此校正。"
      "如需校正某元素，请在校正窗口中将其单位选为“OxideCorCon”（或勾选“Corr oxideinterfer of all”），然后重新保存。";
  r.Messages.fixedIntervalEnd = "固定积分区间：终点随起点移动";
  r.Messages.personalIntervalTime = "个性化积分区间：积分时间由信号滑块确定";
  r.Messages.fixedBackgroundEnd = "固定背景：终点由“固定背景积分长度”的秒数确定";
  r.Messages.pooledBackgroundOnly = "仅Sr同位素比值计算汇总所有分析的背景";
  r.Messages.rawSheetsDeleted = "原始数据工作表已删除";
  r.Messages.signalEndsWithAblation = "积分区间止于剥蚀结束，短于固定积分长度";
  r.Messages.signalEndsWithReadings = "积分区间止于最后读数，短于固定积分长度";
  r.Messages.pageBarTip = "逐个切换样品（显示REE分配曲线时翻页）";
  r.MsgTitle = "提示信息";
  ui::app().setButtonLanguage(ui::ButtonLanguage::Chinese);
  r.Captions[Caption::ShowActiveAnalysis] = "显示当前分析";
  r.Captions[Caption::HideActiveAnalysis] = "隐藏当前分析";
  r.Captions[Caption::ShowInformationSheet] = "显示信息工作表";
  r.Captions[Caption::HideInformationSheet] = "隐藏信息工作表";
  r.Captions[Caption::ShowCalibrationSheet] = "显示定量校正工作表";
  r.Captions[Caption::HideCalibrationSheet] = "隐藏定量校正工作表";
  r.Captions[Caption::ShowCalculationSheet] = "显示漂移校正工作表";
  r.Captions[Caption::HideCalculationSheet] = "隐藏漂移校正工作表";
  r.Captions[Caption::ShowElementSummarySheet] = "显示数据汇总表";
  r.Captions[Caption::HideElementSummarySheet] = "隐藏数据汇总表";
  r.Captions[Caption::ShowForFigureSheet] = "显示绘图数据表";
  r.Captions[Caption::HideForFigureSheet] = "隐藏绘图数据表";
  r.Captions[Caption::ShowRVSheet] = "显示标准物质推荐值";
  r.Captions[Caption::HideRVSheet] = "隐藏标准物质推荐值";
  r.Captions[Caption::ShowRawData] = "显示当前样品原始数据";
  r.Captions[Caption::HideRawData] = "隐藏当前样品原始数据";
  r.Captions[Caption::ShowLastReportSheet] = "显示最终数据";
  r.Captions[Caption::HideLastReportSheet] = "隐藏最终数据";
  r.Captions[Caption::ShowIsoStandards] = "显示同位素标准";
  r.Captions[Caption::HideIsoStandards] = "隐藏同位素标准";
  r.Captions[Caption::ShowEleStandards] = "显示元素标准";
  r.Captions[Caption::HideEleStandards] = "隐藏元素标准";
  r.Captions[Caption::ShowStdResults] = "显示标样结果";
  r.Captions[Caption::HideStdResults] = "隐藏标样结果";
  r.Captions[Caption::DeleteIsotope] = "删除选定同位素";
  r.Captions[Caption::Shown] = "突显";
  r.Captions[Caption::Hidden] = "隐藏";
  r.Captions[Caption::NormalizingEle] = "选作归一化元素";
  r.Captions[Caption::InternalStdEle] = "选作内标元素";
  r.Captions[Caption::IntegratingTime] = "积分时间: ";
  r.Captions[Caption::ParaInfor] = "使用参数";
  r.Captions[Caption::DeleteAll] = "删除全部";
  r.Captions[Caption::Delete] = "删除";
  r.Captions[Caption::Add] = "添加";
  r.Captions[Caption::AddAllStd] = "采用全部测定标准/";
  r.Captions[Caption::AllElements] = "所有元素";
  r.Captions[Caption::PreferredRatio1s] = "将推荐值的不确定度(1s)设置为";
  r.Captions[Caption::HfRatioPlot] = "176/177Hf测定值与参考值对比图";
  r.Captions[Caption::AgeEHfPlot] = "年龄-eHf(t)变化图";
  // The texts only the Chinese window tables use.
  r.Captions[Caption::DisplaySettings] = "显示设置";
  r.Captions[Caption::SwitchToSignalSelection] = "切换至信号选择";
  r.Captions[Caption::RatioAgeUncert] = "比值/年龄/不确定度";
  r.Captions[Caption::ShowUThPbAge] = "显示U-Th-Pb年龄";
  r.Captions[Caption::ShowIsotopeRatios] = "显示同位素比值";
  r.Captions[Caption::AgeUncertainty] = "年龄不确定度";
  r.Captions[Caption::REEPatterns] = "REE分配曲线";
  r.Captions[Caption::HideREEPatterns] = "隐藏REE分配曲线";
  r.Captions[Caption::ShowREEPatterns] = "显示REE分配曲线";
  r.Captions[Caption::ShowResults] = "显示分析结果";
  r.Captions[Caption::SaveExport] = "保存输出";
  r.Captions[Caption::SaveCurrentFile] = "保存当前文件";
  r.Captions[Caption::FormatReportData] = "格式化报告数据";
  r.Captions[Caption::FormatReportCover] = "定制报告封面";
  r.Captions[Caption::FormatChargingNotice] = "定制收费通知";
  r.Captions[Caption::ExportIntensity] = "输出信号强度";
  r.Captions[Caption::ExportReport] = "输出正式报告";
  r.Captions[Caption::ExportREE] = "输出REE曲线";
  r.HelpCaption = "帮助";
}

void ChineseWelcomeF(ui::Window& w) { ApplyChineseCaptions(w); }
void ChinesePeltrixM(ui::Window& w) { ApplyChineseCaptions(w); }
void ChineseCaliFigure(ui::Window& w) { ApplyChineseCaptions(w); }
void ChineseChooseIntegral(ui::Window& w) { ApplyChineseCaptions(w); }
void ChineseUncertaintySetting(ui::Window& w) { ApplyChineseCaptions(w); }
void ChineseSettingISFig(ui::Window& w) { ApplyChineseCaptions(w); }
void ChineseOutputReport(ui::Window& w) { ApplyChineseCaptions(w); }

void ChineseIsotopeCorCal(ui::Window& w) {
  RunState& r = run();
  r.Captions[Caption::FFMethod] = "分馏因子计算方法";
  r.Captions[Caption::RorFR] = "比值";
  r.Captions[Caption::CalculatedbySTD] = "利用外标计算值";
  r.Captions[Caption::MeasuredbySTD] = r.InterfElement(1) + r.InterfElement(2) + r.InterfElement(3) + "标准独立测定";
  ApplyChineseCaptions(w);
}

void ChineseInclusion(ui::Window& w) {
  RunState& r = run();
  r.Captions[Caption::HostSubtractHelpText] = "请选择那些在包裹体中含量极低的元素去扣除寄主矿物.";
  r.Captions[Caption::InclusionSetupHelpText] = "请先选择包裹体类型和寄主矿物扣除方法.";
  ApplyChineseCaptions(w);
}

}  // namespace peltrix::shell
