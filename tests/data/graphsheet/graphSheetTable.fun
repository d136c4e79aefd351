guiPlot(PlotType = "Scatter";
"LinePlot"
-
guiPlot(PlotType = "Line";
"LinePlot"
