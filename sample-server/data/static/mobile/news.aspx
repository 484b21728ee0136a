<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>周边店铺</title>
<style>
  body { margin: 0; font-family: sans-serif; background: #f4f4f4; color: #333; }
  header { background: #e4393c; color: #fff; padding: 18px 16px 14px; }
  header h1 { margin: 0; font-size: 20px; }
  header p { margin: 6px 0 0; font-size: 13px; opacity: .9; }
  .shop { display: flex; background: #fff; margin: 10px 12px; border-radius: 6px; padding: 12px; }
  .logo { width: 48px; height: 48px; border-radius: 6px; color: #fff; font-size: 20px;
          line-height: 48px; text-align: center; margin-right: 12px; flex: none; }
  .shop b { display: block; font-size: 15px; }
  .shop span { display: block; font-size: 13px; color: #888; margin-top: 4px; }
  .shop i { font-style: normal; color: #e4393c; font-size: 12px; }
  footer { text-align: center; font-size: 12px; color: #aaa; padding: 12px 0 20px; }
</style>
</head>
<body>
<header><h1>周边店铺</h1><p id="hello">步行十分钟内的好店，业主专享优惠</p></header>
<div class="shop"><div class="logo" style="background:#f08300">鲜</div>
  <div><b>邻家生鲜超市</b><span>东门对面 · 营业至 22:00</span><i>满 50 减 5</i></div></div>
<div class="shop"><div class="logo" style="background:#1a9be6">洗</div>
  <div><b>净衣坊干洗店</b><span>南门商业街 12 号 · 可上门取送</span><i>业主九折</i></div></div>
<div class="shop"><div class="logo" style="background:#12a88a">药</div>
  <div><b>康民大药房</b><span>西门旁 · 24 小时营业</span><i>医保定点</i></div></div>
<div class="shop"><div class="logo" style="background:#8b5a2b">面</div>
  <div><b>老街手工面馆</b><span>南门商业街 3 号 · 外卖到楼下</span><i>新客立减 8 元</i></div></div>
<footer>示例服务器的演示页面，内容均为虚构</footer>
<script>
  try { if (window.WebApp) { var n = WebApp.getUserName(); if (n) document.getElementById('hello').textContent = n + '，步行十分钟内的好店，业主专享优惠'; } } catch (e) {}
</script>
</body>
</html>
