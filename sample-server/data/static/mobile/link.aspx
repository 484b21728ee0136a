<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>社区生活</title>
<style>
  body { margin: 0; font-family: sans-serif; background: #f4f4f4; color: #333; }
  header { padding: 18px 16px 14px; color: #fff; }
  header h1 { margin: 0; font-size: 20px; }
  header p { margin: 6px 0 0; font-size: 13px; opacity: .9; }
  .hello { margin: 10px 12px 0; font-size: 13px; color: #666; }
  ul { list-style: none; margin: 10px 12px; padding: 0; }
  li { background: #fff; border-radius: 6px; margin-bottom: 8px; padding: 12px; }
  li b { display: block; font-size: 15px; margin-bottom: 4px; }
  li span { font-size: 13px; color: #888; }
  li em { float: right; font-style: normal; color: #e4393c; font-size: 13px; }
  footer { text-align: center; font-size: 12px; color: #aaa; padding: 12px 0 20px; }
</style>
</head>
<body>
<header id="head"><h1 id="title">社区生活</h1><p id="lead"></p></header>
<p class="hello" id="hello"></p>
<ul id="items"></ul>
<footer>示例服务器的演示页面，内容均为虚构</footer>
<script>
(function () {
  var pages = {
    '1': { title: '要什么', color: '#f08300', lead: '说出您的需要，小区周边商家为您报价',
           items: [['家电清洗', '空调、油烟机上门清洗，预约后两小时内联系您', '¥68起'],
                   ['开锁换锁', '公安备案锁匠，24小时服务', '¥50起'],
                   ['管道疏通', '厨房、卫生间管道疏通，不通不收费', '¥80起'],
                   ['家政保洁', '日常保洁、开荒保洁，按小时计费', '¥35/小时']] },
    '2': { title: '医院挂号', color: '#1a9be6', lead: '社区合作医院门诊预约，免排队取号',
           items: [['市第一人民医院', '内科、外科、儿科 · 明日可约 23 个号', '可预约'],
                   ['区中心医院', '口腔科、眼科 · 明日可约 8 个号', '可预约'],
                   ['社区卫生服务站', '全科门诊、慢病随访 · 今日可约', '可预约']] },
    '3': { title: '智慧医疗', color: '#12a88a', lead: '家庭医生签约与健康档案',
           items: [['我的家庭医生', '李医生 · 全科 · 每周二、周四上午坐诊', '已签约'],
                   ['健康档案', '最近一次体检：今年 5 月 · 血压正常', '查看'],
                   ['在线问诊', '工作日 8:00-20:00 图文问诊', '免费']] },
    '4': { title: '智慧中医', color: '#8b5a2b', lead: '中医体质辨识与养生建议',
           items: [['体质辨识', '九种体质自测，约 3 分钟', '开始'],
                   ['节气养生', '冬季宜温补，少食生冷', '阅读'],
                   ['名医坐诊', '王大夫 · 针灸推拿 · 周六全天', '预约']] },
    '5': { title: '来去出行', color: '#6a5acd', lead: '小区班车、顺风车与周边出行',
           items: [['小区班车', '至地铁站 7:10 起每 20 分钟一班', '时刻表'],
                   ['邻里顺风车', '今日 4 条行程可搭乘', '去看看'],
                   ['共享单车停放点', '东门、南门各一处', '地图']] }
  };
  var type = (new URLSearchParams(location.search)).get('type') || '1';
  var page = pages[type] || pages['1'];
  document.title = page.title;
  document.getElementById('title').textContent = page.title;
  document.getElementById('lead').textContent = page.lead;
  document.getElementById('head').style.background = page.color;
  var list = document.getElementById('items');
  page.items.forEach(function (item) {
    var li = document.createElement('li');
    var b = document.createElement('b'); b.textContent = item[0];
    var em = document.createElement('em'); em.textContent = item[2];
    var span = document.createElement('span'); span.textContent = item[1];
    b.appendChild(em); li.appendChild(b); li.appendChild(span); list.appendChild(li);
  });
  var name = '';
  try { if (window.WebApp) name = WebApp.getUserName(); } catch (e) {}
  document.getElementById('hello').textContent = name ? name + '，您好！' : '您好！';
})();
</script>
</body>
</html>
